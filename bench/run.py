#!/usr/bin/env python3
"""Runs every benchmark of the project against its peer and prints one table.

Each work item is a pair of whole-process commands, ours and a peer doing the
same work, run in turn (ours, peer, peer, ours, ours, peer, ...) so that drift
of a shared machine hits both alike and neither always goes first. The table
gives min and median wall time of each and the median of the per-pair ratios
ours/peer.

  python3 bench/run.py BUILD_FOLDER [--runs N] [--only WORD ...]

BUILD_FOLDER is a build configured with -DSHIPDESK_BUILD_BENCH=ON and built
(bench/run.sh does both).
"""
import argparse
import hashlib
import os
import platform
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
# Memory is taken this long after the page has loaded, in both programs (both
# stay 1.5 s): at the load itself the web engine is still handing over the
# page's first frame, at a moment that differs from run to run.
SETTLE_SECONDS = 1.0


class Simulator:
    """The project's service simulator on a free loopback port, scripted with
    the bench's replies; stopped when the run ends."""

    def __init__(self, bin_dir):
        self.process = subprocess.Popen([os.path.join(bin_dir, "shipdesk-simulator"), "--port", "0"],
                                        stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().split()
        self.base = f"http://127.0.0.1:{line[1]}"

    def script(self, path, body):
        form = urllib.parse.urlencode({"path": path, "mode": "reply", "body": body}).encode()
        urllib.request.urlopen(self.base + "/__sim/script", form, timeout=30).read()
        return self.base + path

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


def work_items(bin_dir, scratch, simulator):
    """(name, prepare, ours, peer name, peer): prepare() runs once before the timing."""
    data = os.path.join(scratch, "random-100MiB.bin")

    def random_file():
        if not os.path.exists(data):
            with open(data, "wb") as out:
                out.write(os.urandom(100 << 20))

    text_url = simulator.script("/bench/text", "0123456789abcdef" * (10 << 16))  # 10 MiB
    post_url = simulator.script("/bench/post", "ok")
    form = os.path.join(scratch, "form.txt")
    with open(form, "w") as out:
        out.write("data=" + "x" * ((1 << 20) - 5))
    fetch = os.path.join(bin_dir, "fetch_bench")
    client_folder = os.path.join(scratch, "client")
    os.makedirs(os.path.join(client_folder, "run"), mode=0o700, exist_ok=True)
    host_port = simulator.base[len("http://"):]
    with open(os.path.join(client_folder, "provisioning.ini"), "w") as out:
        out.write(f"[Provisioning]\r\nAuthServer={host_port}\r\nOrderServer={host_port}\r\n")
    client = ["env", "QT_QPA_PLATFORM=offscreen", "QTWEBENGINE_DISABLE_SANDBOX=1",
              "XDG_RUNTIME_DIR=" + os.path.join(client_folder, "run"),
              "SHIPDESK_PROVISIONING=" + os.path.join(client_folder, "provisioning.ini")]
    downloaded = os.path.join(scratch, "download.bin")

    sheet_bench = os.path.join(bin_dir, "sheet_import_bench")
    peak = os.path.join(bin_dir, "peak_memory")
    sheet_peer = os.path.join(HERE, "sheet_peer.py")
    # Debian's python3, where python3-xlrd (scripts/setup.sh) lives.
    debian_python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    sheets = {"xls": os.path.join(scratch, "orders.xls"), "xml": os.path.join(scratch, "orders.xml"),
              "dates": os.path.join(scratch, "orders-dates.xls"), "million": os.path.join(scratch, "cells-1m.xls"),
              "xml-wide": os.path.join(scratch, "orders-wide.xml"), "xml-gib": os.path.join(scratch, "orders-gib.xml")}
    soffice = shutil.which("soffice")

    def make_sheets():
        if not os.path.exists(sheets["xml-wide"]):
            subprocess.run([sheet_bench, "make", scratch], check=True)

    def make_gib_sheet():
        if not os.path.exists(sheets["xml-gib"]):
            subprocess.run([sheet_bench, "make-gib", sheets["xml-gib"]], check=True)

    demo = client + ["SHIPDESK_DEMO_SIGNIN=demo:demo1234", "SHIPDESK_DEMO_EVENTS=1", "SHIPDESK_DEMO_QUIT=1",
                     os.path.join(bin_dir, "Shipdesk")]
    web_peer = ["env", "QT_QPA_PLATFORM=offscreen", "QTWEBENGINE_DISABLE_SANDBOX=1",
                os.path.join(bin_dir, "minimal_web"), simulator.base + "/portal/home"]
    return [
        ("sign-in: login OK to the home page loaded (client) / start to page loaded (peer)",
         lambda: os.chdir(client_folder),
         Interval(demo, "shipdesk-demo: login-ok", "shipdesk-demo: home-loaded", memory_after=SETTLE_SECONDS),
         "minimal QWebEngineView", Interval(web_peer, None, "loaded", memory_after=SETTLE_SECONDS)),
        ("start-up: process start to the login dialog painted, both on one core", lambda: os.chdir(client_folder),
         Interval(client + ["SHIPDESK_DEMO_EVENTS=1", "SHIPDESK_DEMO_QUIT=login-shown", os.path.join(bin_dir, "Shipdesk")],
                  None, "shipdesk-demo: login-shown", one_core=True),
         "minimal Qt dialog",
         Interval(["env", "QT_QPA_PLATFORM=offscreen", os.path.join(bin_dir, "minimal_dialog")], None, "shown",
                  one_core=True)),
        ("MD5 of a 100 MiB file", random_file,
         [os.path.join(bin_dir, "md5_file_bench"), data],
         "md5sum", ["md5sum", data]),
        ("JSON 10,000 objects x 20 texts to a file", None,
         [os.path.join(bin_dir, "json_file_bench"), os.path.join(scratch, "ours.json")],
         "python3 json", [sys.executable, os.path.join(HERE, "json_peer.py"), os.path.join(scratch, "peer.json")]),
        ("order sheet .xls 10,000 x 20 to encoded text", make_sheets,
         [sheet_bench, sheets["xls"]], "python3-xlrd reading it", [debian_python, sheet_peer, "xlrd", sheets["xls"]]),
        ("order sheet XML 10,000 x 20 to encoded text", make_sheets,
         [sheet_bench, sheets["xml"]], "python3 ElementTree parsing it",
         [debian_python, sheet_peer, "etree", sheets["xml"]]),
        ("order sheet .xls 10,000 x 20, two of them date columns, to encoded text", make_sheets,
         [sheet_bench, sheets["dates"]], "python3-xlrd reading it, dates as dates",
         [debian_python, sheet_peer, "xlrd-dates", sheets["dates"]]),
        ("order sheet .xls 50,000 x 20 (1 M cells), every cell read", make_sheets,
         Peak(peak, [sheet_bench, "read", sheets["million"]]), "python3-xlrd reading it",
         Peak(peak, [debian_python, sheet_peer, "xlrd", sheets["million"]])),
        ("order sheet XML 1,000 x 4,096 to encoded text", make_sheets,
         [sheet_bench, sheets["xml-wide"]], "python3 ElementTree parsing it",
         [debian_python, sheet_peer, "etree", sheets["xml-wide"]]),
        ("order sheet XML over 1 GiB (65,534 x 60), every row read as a stream", make_gib_sheet,
         Peak(peak, [sheet_bench, "read", sheets["xml-gib"]]), "python3 ElementTree iterparse, each row dropped",
         Peak(peak, [debian_python, sheet_peer, "iterparse", sheets["xml-gib"]])),
    ] + ([
        ("order sheet .xls 10,000 x 20 to encoded text", make_sheets,
         [sheet_bench, sheets["xls"]], "LibreOffice to CSV",
         [soffice, "--headless", "--convert-to", "csv", "--outdir", scratch, sheets["xls"]]),
    ] if soffice else []) + [
        ("HTTP GET, 10 MiB text reply into memory", None,
         [fetch, "get", text_url], "curl", ["curl", "-s", "-o", "/dev/null", text_url]),
        ("HTTP download, 10 MiB into a file", None,
         [fetch, "download", text_url, downloaded], "curl", ["curl", "-s", "-o", downloaded, text_url]),
        ("HTTP POST, 1 MiB form body", None,
         [fetch, "post", post_url, form], "curl", ["curl", "-s", "-o", "/dev/null", "--data-binary", "@" + form, post_url]),
    ] + label_items(bin_dir, scratch, simulator) + news_items(bin_dir, scratch) + news_record_items(bin_dir, scratch)


def news_record_items(bin_dir, scratch):
    """The message record dialog opened on 30,000 messages of distinct classes
    against the same dialog on 10,000: building it should grow with the rows,
    not with their square."""
    record = os.path.join(bin_dir, "news_record_bench")
    stores = {count: os.path.join(scratch, f"news-{count}.db") for count in (10000, 30000)}

    def make_stores():
        for count, path in stores.items():
            if not os.path.exists(path):
                subprocess.run([record, "make", path, str(count)], check=True)

    def opening(count):
        return Interval(["env", "QT_QPA_PLATFORM=offscreen", record, "open", stores[count]],
                        "news-record-bench: start", "news-record-bench: end")

    return [("message record dialog, 30,000 messages of distinct classes, opened", make_stores, opening(30000),
             "the same on 10,000", opening(10000))]


def news_items(bin_dir, scratch):
    """One reply of 10,000 server messages from its arrival to all stored, in
    the client's message component, against the sqlite3 program inserting the
    same rows into the same table and trigger in one transaction."""
    bench = os.path.join(bin_dir, "news_store_bench")
    folder = os.path.join(scratch, "news")
    ours = Interval(["env", "QT_QPA_PLATFORM=offscreen", bench, "run", folder], "news-bench: start",
                    "news-bench: end")
    peer = Interval(["sqlite3", os.path.join(folder, "peer.db"), ".read " + os.path.join(folder, "peer.sql")],
                    None, "done")
    flood = SideBySide(["env", "QT_QPA_PLATFORM=offscreen", bench, "flood", folder],
                       ["env", "QT_QPA_PLATFORM=offscreen", bench, "idle", folder], "news-bench: worst GUI answer")
    make = lambda: os.path.exists(os.path.join(folder, "base.db")) or subprocess.run([bench, "make", folder], check=True)
    return [
        ("server messages: one reply of 10,000 from arrival to all stored", make, ours,
         "sqlite3 inserting them in one transaction", peer),
        ("server messages: the GUI thread's worst answer (s) while one reply of 10,000 goes into a store of 10,000",
         make, flood, "an idle client beside it, the same store open", flood),
    ]


def label_items(bin_dir, scratch, simulator):
    """A label job from queueing to its result (printer left out) for a 100 KB
    label, over HTTP and over SOAP, against curl posting the same form."""
    label = os.path.join(bin_dir, "label_print_bench")
    order = "LABEL-BENCH1"
    jmm = hashlib.md5((order + "LoopbackLabel15").encode()).hexdigest()
    # curl's whole run (it starts in milliseconds); ours from the job's
    # queueing to its result, inside a running process.
    curl_label = Interval(["curl", "-s", "-f", "-o", os.path.join(scratch, "label.pdf"), "-w", "done\n",
                           "--data-binary", f"order_id={order}&tname=4*6&jmm={jmm}", simulator.base + "/label/pdf"],
                          None, "done")
    http = Interval([label, "http", simulator.base, order], "label-bench: start", "label-bench: end")
    soap = Interval([label, "soap", simulator.base, order], "label-bench: start", "label-bench: end")
    return [
        ("label job over HTTP, 100 KB label, queued to result (printer left out)", None, http, "curl", curl_label),
        ("label job over SOAP, 100 KB label, queued to result (printer left out)", None, soap,
         "label job over HTTP", http),
    ]


def process_tree(pid):
    """A process and all its descendants, parents first."""
    tree, pending = [], [pid]
    while pending:
        current = pending.pop()
        tree.append(current)
        try:
            for task in os.listdir(f"/proc/{current}/task"):
                with open(f"/proc/{current}/task/{task}/children") as children:
                    pending += [int(child) for child in children.read().split()]
        except OSError:
            continue
    return tree


def process_tree_pss_kib(tree):
    """Proportional set size of these processes, in KiB."""
    total = 0
    for current in tree:
        try:
            with open(f"/proc/{current}/smaps_rollup") as rollup:
                total += next(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))
        except (OSError, StopIteration):
            continue
    return total


def wait_gone(pids, limit_seconds=10):
    """Waits (bounded) until these processes have ended: a web engine's helper
    processes outlive their program for a moment, and must not run into the
    next measurement."""
    deadline = time.monotonic() + limit_seconds
    while time.monotonic() < deadline and any(os.path.exists(f"/proc/{pid}") for pid in pids):
        time.sleep(0.02)


class Interval:
    """An item timed inside a run: from the line that starts with `start` (None:
    the process start) to the line that starts with `end`. With `memory_after`
    the memory of the whole process tree is also taken, that many seconds after
    the `end` line (the program must still run then). The process then ends by
    itself. With `one_core` the program runs on the one core run() is given.

    The start-up pair runs so, both of a pair on the same core: on a virtual
    machine some cores run slower for a while (here by 15 to 20 ms a start),
    and pairs split across a slow and a fast core gave ratios from 0.8 to 1.8.
    Neither program needs a second core before its dialog has painted. The
    core changes from pair to pair."""

    def __init__(self, command, start, end, memory_after=None, one_core=False):
        self.command, self.start, self.end, self.memory_after = command, start, end, memory_after
        self.one_core = one_core

    def run(self, core=0):
        command = self.command
        if self.one_core:
            command = ["taskset", "--cpu-list", str(core)] + command
        began = time.perf_counter()
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        start_at, result, tree = (began if self.start is None else None), None, []
        for line in process.stdout:
            now = time.perf_counter()
            if self.start is not None and start_at is None and line.startswith(self.start):
                start_at = now
            elif start_at is not None and result is None and line.startswith(self.end):
                tree, pss = process_tree(process.pid), None
                if self.memory_after is not None:
                    time.sleep(max(0.0, now + self.memory_after - time.perf_counter()))
                    settled = process_tree(process.pid)
                    pss = process_tree_pss_kib(settled)
                    tree += [pid for pid in settled if pid not in tree]
                result = (now - start_at, pss)
        process.wait(timeout=120)
        wait_gone(tree[1:])
        if result is None:
            raise RuntimeError(f"{self.command[-1]}: no '{self.end}' line")
        return result


class SideBySide:
    """Ours and a peer started together, each printing a line that starts
    with `line` and ends in milliseconds: ours once its work is done, the
    peer (which only waits) once its standard input closes, which happens
    when ours has printed. Both values come back in seconds."""

    def __init__(self, command, peer_command, line):
        self.command, self.peer_command, self.line = command, peer_command, line

    def value(self, process):
        for text in process.stdout:
            if text.startswith(self.line):
                return float(text.split()[-2]) / 1000.0
        raise RuntimeError(f"{process.args}: no '{self.line}' line")

    def run_pair(self, core=0):
        peer = subprocess.Popen(self.peer_command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        ours = subprocess.Popen(self.command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            mine = self.value(ours)
        finally:
            peer.stdin.close()
        theirs = self.value(peer)
        ours.wait(timeout=120)
        peer.wait(timeout=120)
        return (mine, None), (theirs, None)


class Peak:
    """A whole run, timed, and its peak memory: the largest resident set the
    program reached, as the kernel counted it when the program ended. The
    program starts from a small launcher of ours (bench/PeakMemory.cpp): a
    child's peak also counts the pages it held before it started the
    program, and a child of this Python would be charged with all of this
    Python's memory. Before the first measure the launcher is checked
    against programs of known size."""
    memory_label = "peak memory: largest resident set, MiB"
    checked = False

    def __init__(self, launcher, command):
        self.launcher = launcher
        self.command = command

    def measure(self, command):
        began = time.perf_counter()
        done = subprocess.run([self.launcher] + command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        seconds = time.perf_counter() - began
        if done.returncode != 0:
            raise RuntimeError(f"{command}: exit {done.returncode}")
        return seconds, int(done.stdout.split()[-1])

    def check(self):
        """A program that does next to nothing reads small, and one that holds
        a block of 256 MiB reads as that block and a little more (Python's
        own ten or so MiB); either would read as large as this benchmark if
        the launcher's own pages counted."""
        block = 256
        _, nothing = self.measure(["/bin/true"])
        _, holding = self.measure([sys.executable, "-c", f"block = b'x' * ({block} << 20)"])
        print(f"peak memory check: /bin/true {nothing / 1024:.1f} MiB, a {block} MiB block in python3 "
              f"{holding / 1024:.1f} MiB (this benchmark itself {own_peak_kib() / 1024:.1f} MiB)")
        if nothing > 8 * 1024 or not block * 1024 <= holding <= (block + 48) * 1024:
            raise RuntimeError("the peak memory launcher does not measure the program alone")
        Peak.checked = True

    def run(self, core=0):
        if not Peak.checked:
            self.check()
        return self.measure(self.command)


def own_peak_kib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--only", nargs="*", default=None, help="names containing these words")
    args = parser.parse_args()
    bin_dir = os.path.join(os.path.abspath(args.build), "bin")
    scratch = tempfile.mkdtemp(prefix="shipdesk-bench-")
    simulator = Simulator(bin_dir)
    try:
        rows = []
        for name, prepare, ours, peer_name, peer in work_items(bin_dir, scratch, simulator):
            if args.only and not any(word in name for word in args.only):
                continue
            peer_program = peer.command[0] if hasattr(peer, "command") else peer[0]
            if shutil.which(peer_program) is None and not os.path.exists(peer_program):
                rows.append((name, None, None, None, f"{peer_name} (missing)"))
                continue
            if prepare:
                prepare()
            if hasattr(ours, "run"):
                measure = lambda item, core: item.run(core)
            else:
                measure = lambda item, core: (timed(item), None)
            cores = sorted(os.sched_getaffinity(0))
            if not hasattr(ours, "run_pair"):
                measure(ours, cores[0]), measure(peer, cores[0])  # warm-up
            a, b, memory = [], [], []
            for run in range(args.runs):
                core = cores[run % len(cores)]
                # Turns about at who goes first: the first after a pause pays
                # for the shared libraries' pages the machine has paged out.
                if hasattr(ours, "run_pair"):
                    (seconds_a, pss_a), (seconds_b, pss_b) = ours.run_pair(core)
                elif run % 2 == 0:
                    (seconds_a, pss_a), (seconds_b, pss_b) = measure(ours, core), measure(peer, core)
                else:
                    (seconds_b, pss_b), (seconds_a, pss_a) = measure(peer, core), measure(ours, core)
                a.append(seconds_a)
                b.append(seconds_b)
                if pss_a is not None:
                    memory.append((pss_a, pss_b))
            ratios = [x / y for x, y in zip(a, b)]
            rows.append((name, a, b, ratios, peer_name))
            if memory:
                label = getattr(ours, "memory_label",
                                f"memory {SETTLE_SECONDS:g} s after the page loaded: PSS of all processes, MiB")
                rows.append((label,
                             [m[0] / 1024 for m in memory], [m[1] / 1024 for m in memory],
                             [m[0] / m[1] for m in memory], peer_name))
        print(f"machine: {platform.node()}, {os.cpu_count()} cores, {platform.platform()}; {args.runs} runs each")
        print("| work | ours min / median s | peer | peer min / median s | ratio ours/peer (median) |")
        print("| --- | --- | --- | --- | --- |")
        for name, a, b, ratios, peer_name in rows:
            if a is None:
                print(f"| {name} | - | {peer_name} | - | - |")
                continue
            print(f"| {name} | {min(a):.3f} / {statistics.median(a):.3f} | {peer_name} | "
                  f"{min(b):.3f} / {statistics.median(b):.3f} | {statistics.median(ratios):.2f} |")
        print("(times in seconds; memory rows in MiB)")
    finally:
        simulator.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
