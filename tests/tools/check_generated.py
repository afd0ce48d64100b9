#!/usr/bin/env python3
"""Runs a generator of committed files into a scratch tree and compares bytes.

    check_generated.py SOURCE_DIR GENERATOR [--whole DIR]... [-- ARG...]

GENERATOR (a path under SOURCE_DIR) is copied to the same place in a scratch
tree that has the source tree's folders, so a generator that writes relative to
its own folder writes there too. In
ARG, {out} stands for the scratch tree. Every file the generator writes must
equal the committed file at the same path; for each --whole DIR, the committed
folder must hold nothing the generator no longer writes.
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    src, gen = os.path.abspath(argv[1]), argv[2]
    rest = argv[3:]
    args = rest[rest.index('--') + 1:] if '--' in rest else []
    opts = rest[:rest.index('--')] if '--' in rest else rest
    whole = [opts[i + 1] for i, o in enumerate(opts) if o == '--whole']

    with tempfile.TemporaryDirectory(prefix='orvo-gen-') as out:
        # The tree's folders, empty, so the generator finds the places it writes to.
        for dirpath, dirs, _files in os.walk(src):
            dirs[:] = [d for d in dirs if not d.startswith(('.', 'build'))]
            os.makedirs(os.path.join(out, os.path.relpath(dirpath, src)), exist_ok=True)
        copy = os.path.join(out, gen)
        shutil.copy2(os.path.join(src, gen), copy)
        args = [a.replace('{out}', out) for a in args]
        run = subprocess.run([sys.executable, copy] + args, cwd=out, capture_output=True, text=True)
        if run.returncode != 0:
            print('%s failed (%d):\n%s%s' % (gen, run.returncode, run.stdout, run.stderr))
            return 1

        written = []
        for dirpath, _dirs, files in os.walk(out):
            for name in files:
                rel = os.path.relpath(os.path.join(dirpath, name), out)
                if rel != gen and '__pycache__' not in rel:
                    written.append(rel)
        written.sort()
        if not written:
            print('%s wrote nothing' % gen)
            return 1

        faults = []
        for rel in written:
            committed = os.path.join(src, rel)
            if not os.path.exists(committed):
                faults.append('%s: written but not committed' % rel)
            elif not filecmp.cmp(committed, os.path.join(out, rel), shallow=False):
                faults.append('%s: committed bytes differ from a fresh run' % rel)
        for d in whole:
            for name in sorted(os.listdir(os.path.join(src, d))):
                rel = os.path.join(d, name)
                if rel not in written:
                    faults.append('%s: committed but no longer written' % rel)

    for f in faults:
        print(f)
    if faults:
        print('Run "python3 %s" again and commit its output.' % gen)
        return 1
    print('%s: %d files as committed' % (gen, len(written)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
