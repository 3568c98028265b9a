"""Plays the demo as a listener hears it and prints the listening report (analyse.py).

It records what a PulseAudio server plays, from before the player starts until after it has
ended: its own private server with a null sink (--server private: started here with a config
and socket of its own, stopped at the end), or the desktop's running one (--server current,
recording the default sink's monitor). The player runs in DEMO_DIR on the display in DISPLAY,
with its frame log; at --seconds of demo time Escape ends it (pressed with xdotool; with
--quit signal, a SIGTERM, which SDL turns into a window close: for Wayland, or when the window
must keep its focus). --stop-at S stops the player with SIGSTOP for one second at demo time S;
--stress runs `stress` with a worker on every core beside it; --memory samples its resident
memory four times a second and checks that it stays flat on the black screen after the last
scene (the soak's check). With --check the goals decide the exit status. The files stay in
--keep DIR if given, else in a temporary folder removed at the end (kept when a check fails).
Usage: listen.py [options] DEMO_DIR MUSIC_PCM_TOOL"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PULSE_CONFIG = """load-module module-native-protocol-unix socket={dir}/native auth-anonymous=1
load-module module-null-sink sink_name=listen rate=44100 format=s16le channels=2
set-default-sink listen
"""
# Real-time priority of the private server's main thread, below its sink thread's (5).
SERVER_PRIORITY = 4
# The resident memory may move this much (kB) over the stretch checked, which starts at this
# demo time: on the black screen after the last scene, where nothing new is drawn. Before it
# every scene touches memory the first time it reaches a new count of particles or sprites
# (steps of up to a megabyte, as late as the last scene), which is not a leak.
FLAT_KB = 1024
FLAT_FROM = 128.5
# Seconds between two samples of the resident memory.
MEMORY_STEP = 0.25


def fail(text):
    print(f"FAIL: {text}", flush=True)
    return 1


def wait_for(condition, seconds, step=0.05):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return condition()


class Run:
    def __init__(self, args, work):
        self.args, self.work = args, work
        self.processes = []
        self.env = dict(os.environ)
        self.player = None
        self.recording = os.path.join(work, "recording.raw")
        self.times = os.path.join(work, "recording.times")
        self.events = open(os.path.join(work, "events"), "w")

    def note(self, kind):
        self.events.write(f"{kind} {time.monotonic_ns()}\n")
        self.events.flush()

    def start(self, command, **kwargs):
        process = subprocess.Popen(command, env=self.env, **kwargs)
        self.processes.append(process)
        return process

    def start_server(self):
        if self.args.server == "current":
            self.source = "@DEFAULT_MONITOR@"
            return True
        folder = os.path.join(self.work, "pulse")
        os.makedirs(folder)
        config = os.path.join(folder, "server.pa")
        with open(config, "w") as f:
            f.write(PULSE_CONFIG.format(dir=folder))
        server_env = dict(self.env, HOME=folder, XDG_RUNTIME_DIR=folder, XDG_CONFIG_HOME=folder,
                          PULSE_STATE_PATH=folder, PULSE_RUNTIME_PATH=folder)
        log = open(os.path.join(self.work, "pulseaudio.log"), "w")
        self.server = subprocess.Popen(["pulseaudio", "-n", "--exit-idle-time=-1", "-F", config, "--daemonize=no",
                                        "--use-pid-file=no", "--log-target=stderr"], env=server_env,
                                       stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(self.server)
        self.env["PULSE_SERVER"] = f"unix:{folder}/native"
        self.env["SDL_AUDIODRIVER"] = "pulseaudio"
        self.source = "listen.monitor"
        ready = lambda: subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL).returncode == 0
        started = wait_for(lambda: self.server.poll() is None and ready(), 30, 0.2)
        if started:
            # Its sink thread runs in real time already; its main thread, which takes the
            # player's stream in, gets it too, as a desktop's sound server has. Otherwise, on a
            # machine shared with other sessions, it waits its turn and drops the stream.
            try:
                os.sched_setscheduler(self.server.pid, os.SCHED_RR, os.sched_param(SERVER_PRIORITY))
            except PermissionError:
                print("note: the sound server runs without real-time priority (not allowed here)")
        return started

    def start_recorder(self):
        self.recorder = self.start([sys.executable, os.path.join(HERE, "record.py"), self.source, self.recording,
                                    self.times])
        return wait_for(lambda: os.path.exists(self.times) and os.path.getsize(self.times) > 0, 30)

    def demo_time(self):
        """The demo time of the last frame logged, or -1."""
        try:
            with open(self.frames, "rb") as log:
                log.seek(0, os.SEEK_END)
                log.seek(max(0, log.tell() - 256))
                for line in reversed(log.read().decode(errors="replace").splitlines()):
                    parts = line.split()
                    if len(parts) == 4 and parts[0] == "frame":
                        return float(parts[2])
        except (OSError, ValueError):
            pass
        return -1.0

    def resident_kb(self):
        try:
            with open(f"/proc/{self.player.pid}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def play(self):
        self.frames = os.path.join(self.work, "frames")
        self.env["DEMO_FRAME_LOG"] = self.frames
        if self.args.stress:
            # A worker per core this process may use: every core busy, however many there are.
            self.start(["stress", "-c", str(len(os.sched_getaffinity(0)))], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        command = [self.args.player or os.path.join(self.args.demo_dir, "vook-demo")] + \
            (["--window"] if self.args.window else [])
        self.note("launch")
        self.player = self.start(command, cwd=self.args.demo_dir, stdout=open(os.path.join(self.work, "out"), "w"),
                                 stderr=open(os.path.join(self.work, "err"), "w"))
        stopped = self.args.stop_at is None
        memory = open(os.path.join(self.work, "memory"), "w")
        next_sample = time.monotonic()
        while True:
            if self.player.poll() is not None:
                return fail(f"the demo ended by itself (status {self.player.returncode}): {self.error_text()}")
            t = self.demo_time()
            if not stopped and t >= self.args.stop_at:
                self.note("stop")
                self.player.send_signal(signal.SIGSTOP)
                time.sleep(1.0)
                self.player.send_signal(signal.SIGCONT)
                self.note("cont")
                stopped = True
            if t >= self.args.seconds:
                break
            if time.monotonic() >= next_sample:
                memory.write(f"{t:.3f} {self.resident_kb()}\n")
                memory.flush()
                next_sample += MEMORY_STEP
            time.sleep(0.05)
        memory.close()
        if self.args.quit == "signal":
            self.player.send_signal(signal.SIGTERM)
        else:
            # Focus, then press through XTEST without naming the window: a release sent to a
            # window the player has already closed would fail and leave Escape held down.
            press = subprocess.run(["xdotool", "search", "--sync", "--name", "vOOk", "windowfocus", "--sync"],
                                   env=self.env, timeout=30, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
            if press.returncode == 0:
                press = subprocess.run(["xdotool", "key", "Escape"], env=self.env, timeout=30,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if press.returncode != 0:
                print("xdotool could not press Escape")
        if not wait_for(lambda: self.player.poll() is not None, 15):
            self.player.kill()
            return fail("Escape did not end the demo")
        if self.player.returncode != 0:
            return fail(f"the demo ended with status {self.player.returncode}: {self.error_text()}")
        print(f"ok: {'SIGTERM' if self.args.quit == 'signal' else 'Escape'} ended it with status 0")
        # The fade and whatever the server still held reach the recording.
        time.sleep(0.5)
        return 0

    def error_text(self):
        with open(os.path.join(self.work, "err")) as err:
            return err.read().strip()

    def check_memory(self):
        rows = []
        with open(os.path.join(self.work, "memory")) as memory:
            for line in memory:
                t, kb = line.split()
                if kb != "None":
                    rows.append((float(t), int(kb)))
        curve = " ".join(f"{t:.0f}s={kb}" for t, kb in rows[::max(1, len(rows) // 10)])
        print(f"resident memory (kB) by demo time: {curve}")
        flat = [kb for t, kb in rows if t >= FLAT_FROM]
        if len(flat) < 10:
            return fail(f"only {len(flat)} memory samples after {FLAT_FROM:g} s")
        if max(flat) - min(flat) > FLAT_KB:
            return fail(f"memory moved by {max(flat) - min(flat)} kB after {FLAT_FROM:g} s "
                        f"({min(flat)} to {max(flat)} kB)")
        print(f"ok: memory flat after {FLAT_FROM:g} s: {min(flat)} to {max(flat)} kB over {len(flat)} samples")
        return 0

    def stop_all(self):
        # The last started first: the recorder ends before the server it records.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM if process is not self.player else signal.SIGKILL)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.events.close()

    def analyse(self):
        reference = os.path.join(self.work, "music.pcm")
        with open(reference, "wb") as pcm:
            subprocess.run([self.args.music_pcm, os.path.join(self.args.demo_dir, "demo.mp3")], stdout=pcm, check=True)
        command = [sys.executable, os.path.join(HERE, "analyse.py"), "--reference", reference,
                   "--recording", self.recording, "--times", self.times, "--frames", self.frames,
                   "--events", os.path.join(self.work, "events"), "--until", str(self.args.until)]
        return subprocess.run(command + (["--check"] if self.args.check else [])).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("demo_dir")
    parser.add_argument("music_pcm")
    parser.add_argument("--seconds", type=float, default=130.0)
    parser.add_argument("--until", type=float, default=128.0)
    parser.add_argument("--stop-at", type=float)
    parser.add_argument("--stress", action="store_true")
    parser.add_argument("--memory", action="store_true")
    parser.add_argument("--window", action="store_true")
    parser.add_argument("--player", help="the program to play instead of DEMO_DIR/vook-demo (a wrapper that runs "
                        "the Windows player under Wine, say)")
    parser.add_argument("--server", choices=["private", "current"], default="private")
    parser.add_argument("--quit", choices=["escape", "signal"], default="escape")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--keep")
    args = parser.parse_args()
    args.demo_dir = os.path.abspath(args.demo_dir)
    args.music_pcm = os.path.abspath(args.music_pcm)
    work = args.keep or tempfile.mkdtemp(prefix="listen-")
    os.makedirs(work, exist_ok=True)
    run = Run(args, work)
    status = 1
    try:
        if not run.start_server():
            status = fail("the sound server did not start: " + open(os.path.join(work, "pulseaudio.log")).read())
        elif not run.start_recorder():
            status = fail("the recorder did not start")
        else:
            status = run.play()
            if status == 0 and args.memory:
                status = run.check_memory()
    finally:
        run.stop_all()
    if status == 0 or os.path.exists(run.recording):
        status = run.analyse() or status
    if status == 0 and not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print(f"the recording and logs are in {work}")
    return status


if __name__ == "__main__":
    sys.exit(main())
