#!/usr/bin/env python3
"""Reads the JSON reports of the benchmark programs (scripts/bench writes one per program) and
prints one table: each figure with its target and the verdict. Exits 1 when a benchmark failed
or missed its target."""
import json
import os
import re
import sys

TIME_UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}

# Targets that a benchmark states in its printed text rather than in a counter or label of its
# own: (program, benchmark name pattern, figure, shown as, comparison, target).
STATED_TARGETS = [
    ("http_server", r"^BM_RequestsPerSecond/8/", "requests_per_s", "requests/s at 8 connections", ">=", 5000),
    ("http_server", r"^BM_RequestsPerSecond/8/", "p99_ms", "ms p99 latency at 8 connections", "<", 10),
    ("http_server", r"^BM_IdleConnectionsMemory/", "rss_growth_mb", "MB for 1,000 idle connections", "<", 50),
    ("handheld", r"^BM_HandheldPages", "p50_ms", "ms p50 page, 10 handhelds", "<", 15),
    ("handheld", r"^BM_HandheldPages", "p95_ms", "ms p95 page, 10 handhelds", "<", 50),
    ("handheld", r"^BM_HandheldPages", "rss_max_mb", "MB largest instance (VmRSS)", "<", 80),
    ("kitchen_display", r"^BM_ConfirmToKitchenDisplay", "p95_ms", "ms p95 confirm to card, 4 displays, 10 handhelds",
     "<", 300),
    ("kitchen_display", r"^BM_ConfirmToKitchenDisplay", "missing", "cards a display never had", "<=", 0),
    ("printing", r"^BM_PrintDocumentReceipt", "accepted_median_ms", "ms to a job accepted (median)", "<", 100),
    ("printing", r"^BM_PrintDocumentReceipt", "stall_max_ms", "ms longest main-thread stall", "<=", 20),
    ("receipt", r"_median$", "time", "ms per picture (median)", "<", 1),
    ("reports", r"^BM_YearlyReport/", "time", "ms per yearly summary", "<", 1000),
    ("terminal_sync", r"^BM_ChangeToAppliedPastAStoppedClient", "ratio",
     "x the no-fault median, change to applied past a stopped client", "<=", 2),
    ("terminal_sync", r"^BM_ChangeToAppliedPastAStoppedClient", "clients_left", "clients left (the stopped one dropped)",
     "<=", 2),
    ("terminal_sync", r"^BM_MessagesThroughServer/500/", "messages_per_second", "messages/s through the server, 8 clients",
     ">=", 1000),
]

COMPARE = {"<": lambda a, b: a < b, "<=": lambda a, b: a <= b, ">=": lambda a, b: a >= b}


def time_ms(bench):
    return bench["real_time"] * TIME_UNIT_MS.get(bench.get("time_unit", "ns"), 1e-6)


def figure(bench, key):
    return time_ms(bench) if key == "time" else bench.get(key)


def rows_of(program, bench):
    """(benchmark, figure text, target text, verdict) rows of one reported run."""
    name = bench["name"]
    if bench.get("error_occurred"):
        return [(name, "-", "-", "ERROR: " + bench.get("error_message", ""))]
    stated = [t for t in STATED_TARGETS if t[0] == program and re.search(t[1], name)]
    if stated:
        rows = []
        for _, _, key, shown, comparison, target in stated:
            value = figure(bench, key)
            if value is None:
                rows.append((name, "-", f"{comparison} {target:g} {shown}", "ERROR: no figure"))
                continue
            verdict = "met" if COMPARE[comparison](value, target) else "MISSED"
            rows.append((name, f"{value:.3f} {shown}", f"{comparison} {target:g}", verdict))
        return rows
    label = bench.get("label", "")
    if "target_ms" in bench:
        # The median the target is about: "median_ms", else every "<step>_median_ms", else the time.
        if "median_ms" in bench:
            medians = [("median_ms", "ms (median)")]
        else:
            medians = [(k, "ms (" + k[: -len("_median_ms")] + ", median)") for k in bench if k.endswith("_median_ms")]
        target = bench["target_ms"]
        rows = []
        for key, what in medians or [("time", "ms")]:
            value = figure(bench, key)
            rows.append((name, f"{value:.3f} {what}", f"< {target:g} ms", "met" if value < target else "MISSED"))
        return rows
    under = re.search(r"target: under ([\d.]+) ms", label)
    if under:
        value, target = time_ms(bench), float(under.group(1))
        return [(name, f"{value:.3f} ms", f"< {target:g} ms", "met" if value < target else "MISSED")]
    at_least = re.search(r"target >= ([\d.]+)", label)
    if at_least and "MB" in bench:
        value, target = bench["MB"], float(at_least.group(1))
        return [(name, f"{value:.1f} MB/s", f">= {target:g} MB/s", "met" if value >= target else "MISSED")]
    # A label that speaks of a target this table does not know would hide its verdict.
    if re.search(r"target", label, re.IGNORECASE):
        return [(name, f"{bench['real_time']:.4g} {bench.get('time_unit', 'ns')}", label,
                 "ERROR: the target of the label is not known to scripts/lib/bench_table.py")]
    return [(name, f"{bench['real_time']:.4g} {bench.get('time_unit', 'ns')}", "none", "-")]


def main(paths):
    rows = []
    for path in sorted(paths):
        program = os.path.basename(path).rsplit(".", 1)[0]
        try:
            with open(path) as report:
                benchmarks = json.load(report).get("benchmarks", [])
        except (OSError, ValueError) as error:
            rows.append((program, "-", "-", "-", f"ERROR: no report ({error})"))
            continue
        for bench in benchmarks:
            # Of repeated runs only the median is shown.
            if bench.get("run_type") == "aggregate" and bench.get("aggregate_name") != "median":
                continue
            for row in rows_of(program, bench):
                rows.append((program,) + row)
    header = ("program", "benchmark", "figure", "target", "verdict")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = "  ".join("{:<%d}" % w for w in widths)
    print(line.format(*header))
    print(line.format(*("-" * w for w in widths)))
    for row in rows:
        print(line.format(*row))
    failed = [r for r in rows if r[4] == "MISSED" or r[4].startswith("ERROR")]
    print(f"\n{len(rows)} figures, {sum(r[4] == 'met' for r in rows)} targets met, {len(failed)} missed or failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
