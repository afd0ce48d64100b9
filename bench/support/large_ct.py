#!/usr/bin/env python3
"""A 512 x 512 CT slice for the decoding benchmark: pydicom's CT_small (128 x 128)
enlarged bilinearly, with a fixed seed's noise of a real scanner's grain, so
that the compressed forms are as hard to decode as a real slice.

    large_ct.py OUT.dcm   (needs python3-pydicom)
"""
import random
import struct
import sys

import pydicom
from pydicom.data import get_testdata_file

src = pydicom.dcmread(get_testdata_file("CT_small.dcm"))
n0 = src.Rows
v = struct.unpack("<%dh" % (n0 * n0), src.PixelData)
rnd = random.Random(1)
N = 512
out = []
for y in range(N):
    sy = y * (n0 - 1) / (N - 1)
    y0 = int(sy)
    y1 = min(y0 + 1, n0 - 1)
    fy = sy - y0
    for x in range(N):
        sx = x * (n0 - 1) / (N - 1)
        x0 = int(sx)
        x1 = min(x0 + 1, n0 - 1)
        fx = sx - x0
        a = v[y0 * n0 + x0] * (1 - fx) + v[y0 * n0 + x1] * fx
        b = v[y1 * n0 + x0] * (1 - fx) + v[y1 * n0 + x1] * fx
        out.append(max(0, min(4000, int(a * (1 - fy) + b * fy + rnd.gauss(0, 15)))))
src.Rows = N
src.Columns = N
src.PixelData = struct.pack("<%dh" % (N * N), *out)
src.save_as(sys.argv[1])
