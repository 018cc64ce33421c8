#!/usr/bin/env python3
"""Runs clang-tidy (.clang-tidy) over the tracked C++ sources of a configured build folder and
fails on any finding.

A source that passed once is not analysed again while everything clang-tidy would see is the same:
each source is keyed by the clang-tidy version, .clang-tidy, its compile options and its
preprocessed text (every header it includes, ours and the system's), with the source folder's path
taken out so that another clone shares the key. Passes are kept in VESK_CACHE_DIR (default
~/.cache/vesklive)/tidy; a finding is never kept, so it shows on every run until it is fixed.

    scripts/check-tidy.py [build folder]     (default: build)
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FINDING = re.compile(r"(warning|error): ")


def cache_folder():
    base = os.environ.get("VESK_CACHE_DIR") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "vesklive")
    folder = os.path.join(base, "tidy")
    os.makedirs(folder, exist_ok=True)
    return folder


def without_output(arguments):
    """The compile options without the compiler, the output and the source: what shapes the text."""
    kept, skip = [], False
    for argument in arguments[1:]:
        if skip:
            skip = False
            continue
        if argument in ("-o", "-c"):
            skip = argument == "-o"
            continue
        kept.append(argument)
    return kept


def key_of(entry, common):
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    options = [a for a in without_output(arguments) if os.path.abspath(os.path.join(entry["directory"], a)) != entry["file"]]
    preprocess = [arguments[0], *options, "-E", "-P", entry["file"], "-o", "-"]
    text = subprocess.run(preprocess, cwd=entry["directory"], check=True, capture_output=True).stdout
    digest = hashlib.sha256(common)
    digest.update(" ".join(options).replace(ROOT, "@ROOT@").encode())
    digest.update(text.replace(ROOT.encode(), b"@ROOT@"))
    return digest.hexdigest()


def analyse(build, source):
    run = subprocess.run(["clang-tidy", "--quiet", "-p", build, source], capture_output=True, text=True)
    output = run.stdout + run.stderr
    # A compiler warning that clang reports and GCC does not counts as a finding too.
    findings = [line for line in output.splitlines()
                if FINDING.search(line) and not line.startswith("Suppressed") and "warnings generated" not in line]
    return run.returncode == 0 and not findings, output, findings


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as database:
        entries = {os.path.normpath(e["file"]): e for e in json.load(database)}
    tracked = subprocess.run(["git", "ls-files", "*.cpp"], cwd=ROOT, check=True, capture_output=True,
                             text=True).stdout.split()
    sources = [os.path.join(ROOT, f) for f in tracked if not f.startswith("tests/fuzz/")]
    missing = [s for s in sources if s not in entries]
    if missing:
        print("clang-tidy: not in the build's compilation database: " + " ".join(missing))
        return 1

    version = subprocess.run(["clang-tidy", "--version"], check=True, capture_output=True).stdout
    with open(os.path.join(ROOT, ".clang-tidy"), "rb") as settings:
        common = version + settings.read()
    cache = cache_folder()
    jobs = os.cpu_count() or 2
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        keys = dict(zip(sources, pool.map(lambda s: key_of(entries[s], common), sources)))
        todo = [s for s in sources if not os.path.exists(os.path.join(cache, keys[s]))]
        results = dict(zip(todo, pool.map(lambda s: analyse(build, s), todo)))

    log = os.path.join(build, "clang-tidy.log")
    failed = []
    with open(log, "w", encoding="utf-8") as out:
        for source, (passed, output, findings) in results.items():
            out.write(f"=== {source}\n{output}\n")
            if passed:
                open(os.path.join(cache, keys[source]), "w").close()
            else:
                failed.append(source)
                print("\n".join(findings) or f"clang-tidy failed on {source}")
    if failed:
        print(f"clang-tidy: findings above in {len(failed)} files (whole output in {log})")
        return 1
    print(f"clang-tidy: {len(sources)} files, {len(todo)} analysed, {len(sources) - len(todo)} unchanged since "
          "they passed; no findings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
