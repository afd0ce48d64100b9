#!/usr/bin/env python3
"""One line per figure of a benchmark run several times: the median over the
runs, their spread [lowest-highest], and, for a figure printed with its target,
whether the median holds it.

    summarize.py NAME OUTPUT... (one output file per run; a file whose first line
    is "exit N" with N != 0 is a failed run)
    summarize.py NAME IDLE... -- BUSY...   the runs on an idle and on a busy
    processor, side by side on one line per figure
"""
import re
import statistics
import sys

TARGET = re.compile(r"(-?\d+(?:\.\d+)?)\s*(?:ms)?\s*\(targets?\s*(<=|>=|<|>)\s*(\d+(?:\.\d+)?)")
PLAIN = re.compile(r"ratio|/ DCMTK|/ImageMagick|processor time per step|page faults per step|fresh memory", re.IGNORECASE)
NUMBER = re.compile(r"-?\d+(?:\.\d+)?")


def short_label(label):
    """A long label keeps its beginning (what is measured) and its end (which figure)."""
    return label if len(label) <= 80 else label[:48] + " ... " + label[-28:]


def figures(name, text):
    """(label, value, op, target) in the order printed; op and target None without a target."""
    out = []
    lines = [l for l in text.splitlines() if not l.startswith("machine:")]
    name = name.split(" [")[0]  # a run with a background thread off parses as its benchmark
    if name == "orvo-bench-decode":
        # One ratio per file, the fourth column of the table; every family at or below DCMTK.
        for l in lines[1:]:
            f = l.split()
            if len(f) >= 4 and NUMBER.fullmatch(f[3]):
                out.append((f[0] + " ours/DCMTK", float(f[3]), "<=", 1.0))
        return out
    if name == "orvo-bench-resample":
        for l in lines:
            f = l.split()
            if len(f) >= 6 and NUMBER.fullmatch(f[1]) and NUMBER.fullmatch(f[2]) and float(f[2]) > 0:
                out.append((f[0] + " ours/convert", float(f[1]) / float(f[2]), None, None))
        return out
    for l in lines:
        matches = list(TARGET.finditer(l))
        if matches:
            start = 0
            for m in matches:
                label = l[start:m.start(1)].strip(" :=,;)")
                label = short_label(re.sub(r"\s+", " ", label))
                out.append((label, float(m.group(1)), m.group(2), float(m.group(3))))
                start = m.end()
        elif PLAIN.search(l):
            numbers = NUMBER.findall(l)
            if numbers:
                label = short_label(re.sub(r"\s+", " ", l[: l.rfind(numbers[-1])].strip(" :=,;")))
                out.append((label, float(numbers[-1]), None, None))
    return out


def holds(value, op, target):
    return {"<=": value <= target, "<": value < target, ">=": value >= target, ">": value > target}[op]


def read_runs(name, files):
    """The figures of each run that did not fail, and the number that failed."""
    runs, failed = [], 0
    for path in files:
        text = open(path, encoding="utf-8", errors="replace").read()
        first, _, rest = text.partition("\n")
        if first.startswith("exit ") and first != "exit 0":
            failed += 1
            continue
        runs.append(figures(name, rest if first.startswith("exit ") else text))
    return runs, failed


def spread(runs, k):
    """(median, text) of figure k over the runs."""
    values = [r[k][1] for r in runs]
    median = statistics.median(values)
    return median, f"{median:.2f} [{min(values):.2f}-{max(values):.2f} over {len(values)} runs]"


def main():
    name, files = sys.argv[1], sys.argv[2:]
    groups = [files]
    if "--" in files:
        cut = files.index("--")
        groups = [files[:cut], files[cut + 1 :]]
    read = [read_runs(name, g) for g in groups]
    if not all(runs for runs, _ in read):
        print(f"{name}: failed in every run" + (" of a group" if len(groups) > 1 else ""))
        return
    count = min(len(r) for runs, _ in read for r in runs)
    if count == 0:
        print(f"{name}: no figure printed")
    tags = ["idle", "busy"] if len(groups) > 1 else [""]
    for k in range(count):
        label, _, op, target = read[0][0][0][k]
        parts, verdicts = [], []
        for tag, (runs, _) in zip(tags, read):
            median, text = spread(runs, k)
            parts.append(f"{tag} {text}".strip())
            if op:
                verdict = "holds" if holds(median, op, target) else "does not hold"
                verdicts.append(f"{verdict} ({tag})" if tag else verdict)
        line = f"{name}: {label} " + "; ".join(parts)
        if op:
            line += f" target {op} {target:g}: " + ", ".join(verdicts)
        print(line)
    for tag, (runs, failed), group in zip(tags, read, groups):
        if failed:
            print(f"{name}: {failed} of {len(group)} runs failed" + (f" ({tag})" if tag else ""))


if __name__ == "__main__":
    main()
