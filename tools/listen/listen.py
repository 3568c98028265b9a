"""Plays the demo as a listener hears it and prints the listening report (analyse.py).

It records what a sound server plays, from before the player starts until after it has ended:
a server of its own with a null sink, started here in a folder of its own and stopped at the
end (--server pulseaudio, the default; --server pipewire: PipeWire with WirePlumber and its
PulseAudio service on a session bus of their own; --rate the sink's rate, --driver SDL's audio
driver), or the desktop's running one (--server current, recording the default sink's monitor).
With --idle the sink is idle when the player starts (PulseAudio suspends it after a second, as
desktops do; PipeWire's session manager does so itself) and the recorder, which would wake it,
joins only once the player's stream is there. The player runs in DEMO_DIR on the display in
DISPLAY, with its frame log; at --seconds of demo time Escape ends it (pressed with xdotool;
with --quit signal, a SIGTERM, which SDL turns into a window close: for Wayland, or when the
window must keep its focus). --stop-at S stops the player with SIGSTOP for one second at demo
time S; --stress runs `stress` with a worker on every core beside it; --memory samples its
resident memory four times a second and checks that it stays flat on the black screen after
the last scene (the soak's check). With --check the goals decide the exit status, and on a
server of its own the player's stream must carry the program's name. The files stay in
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
load-module module-null-sink sink_name=listen rate={rate} format=s16le channels=2
set-default-sink listen
{idle}"""
# As desktops have it: a sink with nothing to play is suspended after a second.
PULSE_IDLE = "load-module module-suspend-on-idle timeout=1\n"
# PipeWire's graph at one rate only, so the null sink runs at it.
PIPEWIRE_RATE = "context.properties = {{ default.clock.rate = {rate} default.clock.allowed-rates = [ {rate} ] }}\n"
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
        folder = os.path.join(self.work, "server")
        os.makedirs(folder, mode=0o700)
        self.server_log = os.path.join(self.work, "server.log")
        log = open(self.server_log, "w")
        # Everything the server keeps or looks up stays in the test's own folder.
        server_env = dict(self.env, HOME=folder, XDG_RUNTIME_DIR=folder, XDG_CONFIG_HOME=os.path.join(folder, "config"),
                          XDG_STATE_HOME=os.path.join(folder, "state"), XDG_DATA_HOME=os.path.join(folder, "data"),
                          PULSE_STATE_PATH=folder, PULSE_RUNTIME_PATH=folder)
        server_env.pop("PULSE_SERVER", None)
        if self.args.server == "pipewire":
            started = self.start_pipewire(folder, server_env, log)
        else:
            started = self.start_pulseaudio(folder, server_env, log)
        self.env["PULSE_SERVER"] = f"unix:{self.socket}"
        self.env["PIPEWIRE_RUNTIME_DIR"] = folder  # where SDL's pipewire driver finds the server
        self.env["SDL_AUDIODRIVER"] = self.args.driver
        self.source = "listen.monitor"
        if started and self.args.server == "pipewire":
            # The null sink, through PipeWire's PulseAudio service, as a desktop's settings make one.
            started = self.pactl("load-module", "module-null-sink", "sink_name=listen", f"rate={self.args.rate}",
                                 "channels=2") and self.pactl("set-default-sink", "listen")
        return started

    def pactl(self, *words):
        return subprocess.run(["pactl", *words], env=self.env | {"PULSE_SERVER": f"unix:{self.socket}"},
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    def server_ready(self, servers, seconds=30):
        return wait_for(lambda: all(s.poll() is None for s in servers) and self.pactl("info"), seconds, 0.1)

    def start_pulseaudio(self, folder, server_env, log):
        config = os.path.join(folder, "server.pa")
        with open(config, "w") as f:
            f.write(PULSE_CONFIG.format(dir=folder, rate=self.args.rate, idle=PULSE_IDLE if self.args.idle else ""))
        self.socket = os.path.join(folder, "native")
        self.server = subprocess.Popen(["pulseaudio", "-n", "--exit-idle-time=-1", "-F", config, "--daemonize=no",
                                        "--use-pid-file=no", "--log-target=stderr"], env=server_env,
                                       stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(self.server)
        started = self.server_ready([self.server])
        if started:
            # Its sink thread runs in real time already; its main thread, which takes the
            # player's stream in, gets it too, as a desktop's sound server has. Otherwise, on a
            # machine shared with other sessions, it waits its turn and drops the stream.
            try:
                os.sched_setscheduler(self.server.pid, os.SCHED_RR, os.sched_param(SERVER_PRIORITY))
            except PermissionError:
                print("note: the sound server runs without real-time priority (not allowed here)")
        return started

    def start_pipewire(self, folder, server_env, log):
        """PipeWire, its session manager and its PulseAudio service, headless, on a session bus
        of their own (WirePlumber needs one); they suspend an idle sink as on a desktop."""
        conf = os.path.join(server_env["XDG_CONFIG_HOME"], "pipewire", "pipewire.conf.d")
        os.makedirs(conf)
        with open(os.path.join(conf, "rate.conf"), "w") as f:
            f.write(PIPEWIRE_RATE.format(rate=self.args.rate))
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=server_env,
                               stdout=subprocess.PIPE, stderr=log)
        self.processes.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            return False
        server_env["DBUS_SESSION_BUS_ADDRESS"] = address
        daemons = []
        for name in ["pipewire", "wireplumber", "pipewire-pulse"]:
            daemons.append(subprocess.Popen([name], env=server_env, stdout=log, stderr=subprocess.STDOUT))
            self.processes.append(daemons[-1])
            if name == "pipewire":
                wait_for(lambda: os.path.exists(os.path.join(folder, "pipewire-0")), 10)
        self.socket = os.path.join(folder, "native")  # PULSE_RUNTIME_PATH
        return self.server_ready(daemons)

    def start_recorder(self):
        self.recorder = self.start([sys.executable, os.path.join(HERE, "record.py"), self.source, self.recording,
                                    self.times, str(self.args.record_latency)])
        return wait_for(lambda: os.path.exists(self.times) and os.path.getsize(self.times) > 0, 30)

    def player_stream_open(self):
        listed = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        return listed.returncode == 0 and listed.stdout.strip() != b""

    def stream_name(self):
        """The application name the player's stream carries on the server."""
        listed = subprocess.run(["pactl", "list", "sink-inputs"], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        for line in listed.stdout.splitlines():
            line = line.strip()
            if line.startswith("application.name = "):
                return line.split("=", 1)[1].strip().strip('"')
        return None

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
        if self.args.resumed:
            # Another program has just played something short: the sink has just woken.
            subprocess.run(["pacat", "--raw", "--format=s16le", "--rate=44100", "--channels=2"],
                           input=bytes(4 * 44100 // 4), env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        self.note("launch")
        self.player = self.start(command, cwd=self.args.demo_dir, stdout=open(os.path.join(self.work, "out"), "w"),
                                 stderr=open(os.path.join(self.work, "err"), "w"))
        if self.args.idle:
            # The sink is idle (suspended) when the player starts: the recorder, which would wake
            # it, joins only once the player's own stream has.
            if not wait_for(lambda: self.player.poll() is not None or self.player_stream_open(), 30, 0.01):
                return fail("the player opened no stream on the sound server")
            if not self.start_recorder():
                return fail("the recorder did not start")
            self.note("recorder")
        name = self.stream_name() if self.args.server != "current" else None
        if name is not None:
            print(f"stream: named \"{name}\" on the server")
            if self.args.check and name != "vOOk":
                return fail(f"the player's stream is named \"{name}\", not after the program")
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
                   "--events", os.path.join(self.work, "events"), "--until", str(self.args.until),
                   "--settle", str(self.args.settle)]
        return subprocess.run(command + (["--check"] if self.args.check else [])).returncode


def parse_options(argv=None):
    """The command line's options (sys.argv's without argv), with the recorder's latency chosen
    when it is not given; other scripts of the suite make a Run from them too."""
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("demo_dir")
    parser.add_argument("music_pcm")
    parser.add_argument("--seconds", type=float, default=130.0)
    parser.add_argument("--until", type=float, default=128.0)
    parser.add_argument("--stop-at", type=float)
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds after the stop in which the player may still find the device again")
    parser.add_argument("--stress", action="store_true")
    parser.add_argument("--memory", action="store_true")
    parser.add_argument("--window", action="store_true")
    parser.add_argument("--server", choices=["pulseaudio", "pipewire", "current"], default="pulseaudio")
    parser.add_argument("--driver", choices=["pulseaudio", "pipewire"], default="pulseaudio",
                        help="SDL's audio driver for a private server")
    parser.add_argument("--rate", type=int, choices=[44100, 48000], default=44100, help="the private sink's rate")
    parser.add_argument("--idle", action="store_true",
                        help="the sink idle at launch: suspended when idle, the recorder joining after the player")
    parser.add_argument("--record-latency", type=int,
                        help="the recorder's latency (ms); by default about what the player's stream asks for, "
                             "no less (PipeWire runs its whole graph at the smallest latency asked for, and a "
                             "recorder joining with less changes its cycle under the playing stream, a glitch): 100 "
                             "with SDL's pipewire driver on a server of its own or the desktop's, else 25")
    parser.add_argument("--resumed", action="store_true",
                        help="with --idle: a quarter of a second of silence played just before the player starts")
    parser.add_argument("--player", help="the program to play instead of DEMO_DIR/vook-demo (a wrapper that runs "
                        "the Windows player under Wine, say)")
    parser.add_argument("--quit", choices=["escape", "signal"], default="escape")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--keep")
    args = parser.parse_args(argv)
    if args.record_latency is None:
        # SDL's pulseaudio driver asks for 26 ms, its pipewire driver for 93 ms.
        args.record_latency = 100 if args.server != "pulseaudio" and args.driver == "pipewire" else 25
    args.demo_dir = os.path.abspath(args.demo_dir)
    args.music_pcm = os.path.abspath(args.music_pcm)
    return args


def main():
    args = parse_options()
    work = args.keep or tempfile.mkdtemp(prefix="listen-")
    os.makedirs(work, exist_ok=True)
    run = Run(args, work)
    status = 1
    try:
        if not run.start_server():
            status = fail("the sound server did not start: " + open(run.server_log).read())
        elif not args.idle and not run.start_recorder():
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
