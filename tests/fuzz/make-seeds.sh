#!/usr/bin/env bash
# Seed inputs for the fuzz targets, one folder per target under $1: pydicom's
# test files, files re-encoded by DCMTK, pictures written by ImageMagick, AVIs
# written by FFmpeg, small metafiles and registry hives, and exam files and a
# CD index (the demo CD's, and older-format exam files) when the writers are given.
#   make-seeds.sh OUTDIR [orvo-mkcd orvo-exam-seeds]
set -uo pipefail
out=${1:?usage: make-seeds.sh OUTDIR [orvo-mkcd orvo-exam-seeds]}
mkcd=${2:-}
examSeeds=${3:-}
pyd=/usr/lib/python3/dist-packages/pydicom/data/test_files
mkdir -p "$out"/{dicom,imagefile,metafile,registry,avi,overlay,exam,velkor}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# DICOM: pydicom's files up to 512 KiB, and DCMTK's JPEG, JPEG-LS and RLE forms and GDCM's JPEG 2000.
find "$pyd" -maxdepth 2 -type f -size -512k \( -name '*.dcm' -o -name '*[0-9]' \) -exec cp {} "$out/dicom/" \; 2>/dev/null
for src in CT_small.dcm MR_small.dcm; do
  [ -f "$pyd/$src" ] || continue
  b=${src%.dcm}
  dcmcjpeg +eb "$pyd/$src" "$out/dicom/${b}_baseline.dcm" 2>/dev/null
  dcmcjpeg +ee "$pyd/$src" "$out/dicom/${b}_extended.dcm" 2>/dev/null
  dcmcjpeg +el "$pyd/$src" "$out/dicom/${b}_lossless.dcm" 2>/dev/null
  dcmcrle "$pyd/$src" "$out/dicom/${b}_rle.dcm" 2>/dev/null
  dcmcjpls "$pyd/$src" "$out/dicom/${b}_jpegls.dcm" 2>/dev/null
  gdcmconv --j2k "$pyd/$src" "$out/dicom/${b}_j2k.dcm" 2>/dev/null
  dcmconv +td "$pyd/$src" "$out/dicom/${b}_deflated.dcm" 2>/dev/null
done

# Image files: the first byte picks the reader (see fuzz_imagefile.cpp).
convert -size 24x16 gradient:red-blue "$work/g.png" 2>/dev/null
i=1
for ext in bmp gif jpg png tif tga pcx; do
  convert "$work/g.png" "$work/s.$ext" 2>/dev/null && { printf "\\x$(printf %02x $i)"; cat "$work/s.$ext"; } > "$out/imagefile/$ext"
  i=$((i + 1))
done
convert -size 40x30 xc:white -monochrome -compress Group4 "$work/g4.tif" 2>/dev/null &&
  { printf '\x05'; cat "$work/g4.tif"; } > "$out/imagefile/tif-g4"
convert "$work/g.png" -colors 4 "$work/p.png" 2>/dev/null && { printf '\x0c'; cat "$work/p.png"; } > "$out/imagefile/png-palette-alpha"
convert "$work/g.png" -depth 16 "$work/d16.png" 2>/dev/null && { printf '\x00'; cat "$work/d16.png"; } > "$out/imagefile/png-16"

# AVI: uncompressed, palette and MJPEG.
ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=5 -frames:v 3 -c:v rawvideo -pix_fmt bgr24 "$out/avi/raw.avi" -y
ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=5 -frames:v 3 -c:v mjpeg "$out/avi/mjpeg.avi" -y
ffmpeg -v error -f lavfi -i testsrc=size=32x24:rate=5 -frames:v 2 -c:v rawvideo -pix_fmt pal8 "$out/avi/pal8.avi" -y

# Metafiles and hives: small ones written here.
python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]
def rec(t, body): return struct.pack('<II', t, 8 + len(body)) + body
body = [rec(27, struct.pack('<ii', 0, 0)),                        # EMR_MOVETOEX
        rec(54, struct.pack('<ii', 50, 40)),                       # EMR_LINETO
        rec(43, struct.pack('<iiii', 5, 5, 30, 20)),               # EMR_RECTANGLE
        rec(42, struct.pack('<iiii', 10, 10, 60, 40)),             # EMR_ELLIPSE
        rec(14, struct.pack('<III', 0, 16, 20))]                   # EMR_EOF
recs = b''.join(body)
hdr_size = 88
total = hdr_size + len(recs)
hdr = struct.pack('<II', 1, hdr_size) + struct.pack('<iiii', 0, 0, 64, 48) + struct.pack('<iiii', 0, 0, 1700, 1270)
hdr += struct.pack('<IIIIHHIII', 0x464D4520, 0x10000, total, len(body) + 1, 1, 0, 0, 0, 0)
hdr += struct.pack('<iiii', 1024, 768, 320, 240)
open(out + '/metafile/shapes.emf', 'wb').write(hdr + recs)
def wrec(fn, *params): return struct.pack('<IH', 3 + len(params), fn) + b''.join(struct.pack('<h', p) for p in params)
wrecs = wrec(0x020B, 0, 0) + wrec(0x020C, 100, 100) + wrec(0x041B, 80, 70, 10, 10) + wrec(0x0418, 90, 60, 20, 20) + wrec(0)
words = (18 + len(wrecs)) // 2
wmf = struct.pack('<HHHIHIH', 1, 9, 0x300, words, 0, 6, 0) + wrecs
key, hmf, l, t, r, b, inch, res = 0x9AC6CDD7, 0, 0, 0, 100, 100, 1440, 0
words10 = struct.unpack('<10H', struct.pack('<IHhhhhHI', key, hmf, l, t, r, b, inch, res))
chk = 0
for w in words10: chk ^= w
open(out + '/metafile/placeable.wmf', 'wb').write(struct.pack('<IHhhhhHIH', key, hmf, l, t, r, b, inch, res, chk) + wmf)
# Object sets: a 16-bit set (first byte 0) and a variant set (first byte 1) of
# no records; the fuzzer grows records from the readers' checks.
open(out + '/overlay/empty16', 'wb').write(b'\x00' + struct.pack('<HHH', 6, 2, 0))
open(out + '/overlay/emptyvar', 'wb').write(b'\x01' + struct.pack('<HHH', 6, 2, 0))
open(out + '/registry/hive.reg', 'w').write(
    'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvo]\n"Name"="OrvoView"\n"Count"=dword:00000010\n'
    '"Bytes"=hex:01,02,ff\n@="default"\n\n[HKEY_CURRENT_USER\\Software\\Orvo\\Sub Key]\n"Path"="C:\\\\CD\\\\x"\n')
PY

# Localizer data: an axial stack with an AP and a lateral scout, and a stack
# whose slices name their scout.
python3 - "$out/velkor" <<'PY'
import sys
out = sys.argv[1]
rows = []
for k in range(4):
    rows.append('1.2.%d|9.9|5.5|0|-64\\-64\\%d|1\\0\\0\\0\\1\\0|0.5\\0.5|256|256|' % (k, k * 2))
rows.append('1.2.90|9.9|5.6|1|-64\\0\\64|1\\0\\0\\0\\0\\-1|0.5\\0.5|256|256|')
rows.append('1.2.91|9.9|5.6|1|0\\-64\\64|0\\1\\0\\0\\0\\-1|0.5\\0.5|256|256|')
open(out + '/stack-two-scouts', 'w').write('\n'.join(rows))
ref = [r.replace('|256|256|', '|256|256|1.2.90') for r in rows[:4]] + rows[4:5]
open(out + '/referenced', 'w').write('\n'.join(ref))
PY

# Exam files and the CD index.
if [ -n "$mkcd" ] && "$mkcd" "$work/cd" >/dev/null 2>&1; then
  find "$work/cd" -maxdepth 1 -type f \( -iname '*.orv' -o -iname 'view.ini' \) -exec cp {} "$out/exam/" \;
fi
[ -n "$examSeeds" ] && "$examSeeds" "$out/exam"
for d in "$out"/*; do echo "$(basename "$d"): $(ls "$d" | wc -l) seeds"; done
exit 0
