#!/usr/bin/env python3
"""A virtual serial device for the Wine tests and the demo.

It owns a pseudo-terminal pair and keeps a symlink (--link) pointing at the
slave side, which the Wine prefix maps to a COM port. The master side is the
device: bytes written to it arrive on the COM port. A line-based control
channel on 127.0.0.1 lets a test drive the device:

  WRITE <hex>   queue bytes for the device to send (answers OK at once)
  DRAIN         answer OK once every queued byte has been written
  ANSWER <hex-request> [<hex-reply>]
                each time the bytes the program sent end with the request,
                the device sends the reply (a scale answering "SI" CR LF
                with its reading); without a reply, it stops answering
  RECEIVED      answers "OK <hex>": every byte the program sent so far
  UNPLUG        close the pseudo-terminal (the device disappears)
  PLUG          create a new pseudo-terminal behind the same link
  QUIT          end the daemon

With --ser2net, the device also sits behind a serial device server: ser2net
serves the slave side on two free TCP ports of 127.0.0.1, raw TCP and Telnet
with RFC 2217, written to --net-file as "RAW RFC2217". It runs with
--preload (the pseudo-terminal fix, which logs the line settings it is
given), and three more commands drive it:

  SERVER STOP   end ser2net (its ports refuse connections)
  SERVER START  start it again; answers once its ports accept connections
  LINE          the line settings ser2net last gave the line: "OK 19200 7E1"
                ("OK -" before any)
  LINE RESET    forget them: the next LINE tells "-" until ser2net opens the
                line again (it does at each connection it accepts)

--demo sends sample scanner data (13-character codes and CR LF) now and then.
The daemon keeps a slave descriptor of its own open, so a program closing
the COM port does not end the device.

The line hangs up (the program's port fails) only when the last reference
to the master side goes, and a reference is held by every system call in
progress on it. So the master is non-blocking and is read and written only
under the lock, after checking that it is still the device's current one
(a descriptor number closed by UNPLUG is soon reused by PLUG or anything
else); and UNPLUG wakes the reader out of its select() and waits until it
has let go before it closes the master: when UNPLUG answers, the line has
hung up.
"""
import argparse
import os
import queue
import random
import select
import shutil
import signal
import subprocess
import socket
import sys
import termios
import threading
import time
import tty


class Device:
    def __init__(self, link):
        self.link = link
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)  # plugged, or the reader let go
        self.master = None
        self.slave = None
        self.generation = 0  # one more at each plug
        self.polling = None  # the master that the reader's select() holds
        self.wake_r, self.wake_w = os.pipe()
        os.set_blocking(self.wake_r, False)
        os.set_blocking(self.wake_w, False)
        self.pending = queue.Queue()
        self.idle = threading.Event()
        self.idle.set()
        self.received = bytearray()  # everything the program sent
        self.unanswered = bytearray()  # since the last answer
        self.answers = {}
        self.plug()
        threading.Thread(target=self._writer, daemon=True).start()
        threading.Thread(target=self._reader, daemon=True).start()

    def plug(self):
        with self.lock:
            if self.master is not None:
                return
            master, slave = os.openpty()
            os.set_blocking(master, False)
            tty.setraw(slave)
            attrs = termios.tcgetattr(slave)
            attrs[3] &= ~termios.ECHO
            termios.tcsetattr(slave, termios.TCSANOW, attrs)
            tmp = self.link + ".new"
            try:
                os.unlink(tmp)
            except FileNotFoundError:
                pass
            os.symlink(os.ttyname(slave), tmp)
            os.replace(tmp, self.link)
            self.master, self.slave = master, slave
            self.generation += 1
            self.changed.notify_all()

    def unplug(self):
        with self.lock:
            if self.master is None:
                return
            try:
                os.unlink(self.link)
            except FileNotFoundError:
                pass
            master, slave = self.master, self.slave
            self.master = self.slave = None
            # A select() on the master keeps it open: the line would hang up
            # only once that returns.
            while self.polling == master:
                try:
                    os.write(self.wake_w, b"u")
                except BlockingIOError:
                    pass  # a wake-up is pending already
                self.changed.wait()
            os.close(master)
            os.close(slave)

    def answer(self, request, reply):
        with self.lock:
            if reply:
                self.answers[request] = reply
            else:
                self.answers.pop(request, None)

    def sent_by_program(self):
        with self.lock:
            return bytes(self.received)

    def _reader(self):
        while True:
            with self.lock:
                while self.master is None:
                    self.changed.wait()
                fd, generation = self.master, self.generation
                self.polling = fd
            try:
                ready, _, _ = select.select([fd, self.wake_r], [], [])
            finally:
                with self.lock:
                    self.polling = None
                    self.changed.notify_all()
            if self.wake_r in ready:
                try:
                    os.read(self.wake_r, 64)
                except BlockingIOError:
                    pass
            if fd not in ready:
                continue
            replies = []
            with self.lock:
                if self.generation != generation or self.master is None:
                    continue  # unplugged meanwhile: fd may name something else now
                try:
                    data = os.read(fd, 4096)
                except OSError:
                    data = b""
                if not data:
                    continue
                self.received += data
                for b in data:
                    self.unanswered.append(b)
                    for request, reply in self.answers.items():
                        if self.unanswered.endswith(request):
                            replies.append(reply)
                            self.unanswered.clear()
                            break
            for reply in replies:
                self.write(reply)

    def write(self, data):
        self.idle.clear()
        self.pending.put(data)

    def _writer(self):
        while True:
            data = self.pending.get()
            view = memoryview(data)
            with self.lock:
                generation = self.generation
            while len(view):
                with self.lock:
                    if self.master is None or self.generation != generation:
                        break  # unplugged: the rest is lost, as on a real cable
                    try:
                        n = os.write(self.master, view[:4096])
                    except BlockingIOError:
                        n = None  # the line is full: the program reads it
                    except OSError:
                        break
                if n is None:
                    time.sleep(0.001)
                else:
                    view = view[n:]
            if self.pending.empty():
                self.idle.set()


def free_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class DeviceServer:
    """ser2net in front of the device's line, started and stopped on demand."""

    def __init__(self, link, preload, workdir):
        self.link = link
        self.preload = preload
        self.raw = free_port()
        self.rfc2217 = free_port()
        self.config = os.path.join(workdir, "ser2net.yaml")
        self.line_log = os.path.join(workdir, "line.log")
        self.proc = None
        with open(self.config, "w") as f:
            f.write("%YAML 1.1\n---\n")
            for name, accepter in (("raw", "tcp"), ("rfc2217", "telnet(rfc2217),tcp")):
                port = self.raw if name == "raw" else self.rfc2217
                f.write("connection: &%s\n" % name)
                f.write("  accepter: %s,127.0.0.1,%d\n" % (accepter, port))
                f.write("  connector: serialdev,%s,9600n81,local\n" % link)
                f.write("  options:\n    max-connections: 1\n")

    def start(self):
        if self.proc is not None and self.proc.poll() is None:
            return True
        env = dict(os.environ)
        env["LD_PRELOAD"] = self.preload
        env["SERWEDGE_LINE_SETTINGS_LOG"] = self.line_log
        self.proc = subprocess.Popen(
            [shutil.which("ser2net") or "/usr/sbin/ser2net", "-n", "-d", "-c", self.config],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                self.proc = None
                return False
            if self.listening(self.raw) and self.listening(self.rfc2217):
                return True
            time.sleep(0.05)
        return False

    @staticmethod
    def listening(port):
        # Read from the kernel's table, not by connecting: ser2net opens the
        # line for every connection it accepts.
        want = ":%04X" % port
        try:
            with open("/proc/net/tcp") as f:
                for row in f.readlines()[1:]:
                    fields = row.split()
                    if fields[1].endswith(want) and fields[3] == "0A":
                        return True
        except OSError:
            pass
        return False

    def stop(self):
        if self.proc is None:
            return
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc = None

    def reset_line(self):
        with open(self.line_log, "w"):
            pass

    def line(self):
        try:
            with open(self.line_log) as f:
                lines = [l.strip() for l in f if l.strip()]
        except FileNotFoundError:
            lines = []
        return lines[-1] if lines else "-"


def serve(dev, listener, server=None):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=client, args=(dev, conn, server), daemon=True).start()


def client(dev, conn, server=None):
    f = conn.makefile("rwb")
    for raw in f:
        parts = raw.decode("ascii", "replace").strip().split(" ", 1)
        cmd = parts[0].upper()
        if cmd == "WRITE":
            dev.write(bytes.fromhex(parts[1] if len(parts) > 1 else ""))
        elif cmd == "ANSWER":
            args = (parts[1] if len(parts) > 1 else "").split()
            if not args:
                f.write(b"ERR\n")
                f.flush()
                continue
            dev.answer(bytes.fromhex(args[0]), bytes.fromhex(args[1]) if len(args) > 1 else b"")
        elif cmd == "RECEIVED":
            f.write(b"OK " + dev.sent_by_program().hex().encode("ascii") + b"\n")
            f.flush()
            continue
        elif cmd == "DRAIN":
            dev.idle.wait()
        elif cmd == "UNPLUG":
            dev.unplug()
        elif cmd == "PLUG":
            dev.plug()
        elif cmd == "SERVER" and server is not None and len(parts) > 1:
            what = parts[1].strip().upper()
            if what == "STOP":
                server.stop()
            elif what != "START" or not server.start():
                f.write(b"ERR\n")
                f.flush()
                continue
        elif cmd == "LINE" and server is not None and len(parts) > 1 and parts[1].strip().upper() == "RESET":
            server.reset_line()
        elif cmd == "LINE" and server is not None:
            f.write(("OK " + server.line() + "\n").encode("ascii"))
            f.flush()
            continue
        elif cmd == "QUIT":
            f.write(b"OK\n")
            f.flush()
            if server is not None:
                server.stop()
            dev.unplug()
            os._exit(0)
        else:
            f.write(b"ERR\n")
            f.flush()
            continue
        f.write(b"OK\n")
        f.flush()


def demo(dev, period):
    rng = random.Random(4142)
    while True:
        time.sleep(period)
        code = "".join(rng.choice("0123456789") for _ in range(13))
        print("device sends " + code + "\\r\\n", flush=True)
        dev.write(code.encode("ascii") + b"\r\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--link", required=True, help="symlink to the slave side")
    ap.add_argument("--port-file", help="write the control port here once ready")
    ap.add_argument("--demo", type=float, default=0, help="send a sample code every N seconds")
    ap.add_argument("--ser2net", action="store_true", help="serve the line by ser2net on two TCP ports")
    ap.add_argument("--net-file", help="write the two ports of ser2net here once it serves")
    ap.add_argument("--preload", default="", help="LD_PRELOAD of ser2net")
    args = ap.parse_args()

    dev = Device(os.path.abspath(args.link))
    server = None
    if args.ser2net:
        server = DeviceServer(os.path.abspath(args.link), args.preload,
                              os.path.dirname(os.path.abspath(args.net_file or args.link)))
        if not server.start():
            print("vserial: ser2net did not start", file=sys.stderr)
            return 1
        if args.net_file:
            tmp = args.net_file + ".tmp"
            with open(tmp, "w") as f:
                f.write("%d %d\n" % (server.raw, server.rfc2217))
            os.replace(tmp, args.net_file)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(listener.getsockname()[1]))
        os.replace(tmp, args.port_file)
    if args.demo > 0:
        threading.Thread(target=demo, args=(dev, args.demo), daemon=True).start()
    if server is not None:
        # The runner ends the daemon with SIGTERM: ser2net goes with it.
        def end(signum, frame):
            server.stop()
            os._exit(0)

        signal.signal(signal.SIGTERM, end)
    try:
        serve(dev, listener, server)
    finally:
        if server is not None:
            server.stop()


if __name__ == "__main__":
    sys.exit(main())
