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

--demo sends sample scanner data (13-character codes and CR LF) now and then.
The daemon keeps a slave descriptor of its own open, so a program closing
the COM port does not end the device.
"""
import argparse
import os
import queue
import random
import select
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
        self.master = None
        self.slave = None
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

    def unplug(self):
        with self.lock:
            if self.master is None:
                return
            try:
                os.unlink(self.link)
            except FileNotFoundError:
                pass
            os.close(self.master)
            os.close(self.slave)
            self.master = self.slave = None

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
                fd = self.master
            if fd is None:
                time.sleep(0.02)
                continue
            try:
                ready, _, _ = select.select([fd], [], [], 0.05)
                data = os.read(fd, 4096) if ready else b""
            except OSError:
                time.sleep(0.02)
                continue
            if not data:
                continue
            replies = []
            with self.lock:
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
            while len(view):
                with self.lock:
                    fd = self.master
                if fd is None:
                    break  # unplugged: the rest is lost, as on a real cable
                try:
                    n = os.write(fd, view[:4096])
                    view = view[n:]
                except BlockingIOError:
                    time.sleep(0.001)
                except OSError:
                    break
            if self.pending.empty():
                self.idle.set()


def serve(dev, listener):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=client, args=(dev, conn), daemon=True).start()


def client(dev, conn):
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
        elif cmd == "QUIT":
            f.write(b"OK\n")
            f.flush()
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
    args = ap.parse_args()

    dev = Device(os.path.abspath(args.link))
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
    serve(dev, listener)


if __name__ == "__main__":
    sys.exit(main())
