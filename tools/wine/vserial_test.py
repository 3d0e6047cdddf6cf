#!/usr/bin/env python3
"""The virtual serial device (vserial.py) as the Wine tests use it.

The program's side is played here by a descriptor of the slave side, opened
through the link as Wine opens a COM port. What the Wine tests rely on:

- when UNPLUG answers, the program's side has hung up (its calls fail), also
  while the program keeps writing to the device, whose daemon is reading
  the master side at that moment;
- after many UNPLUG/PLUG rounds the device still carries bytes both ways.

Run: python3 vserial_test.py (Linux; no Wine needed).
"""
import errno
import fcntl
import os
import select
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
BOUND = 30.0  # upper bound for waits; never a speed target


class DeviceProcess:
    def __init__(self, workdir):
        self.link = os.path.join(workdir, "com1")
        port_file = os.path.join(workdir, "com1.port")
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "vserial.py"), "--link", self.link, "--port-file", port_file])
        deadline = time.monotonic() + BOUND
        while not os.path.exists(port_file):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("vserial.py did not start")
            time.sleep(0.02)
        with open(port_file) as f:
            port = int(f.read())
        self.control = socket.create_connection(("127.0.0.1", port), timeout=BOUND)
        self.replies = self.control.makefile("rb")

    def command(self, line):
        self.control.sendall(line.encode("ascii") + b"\n")
        return self.replies.readline().decode("ascii").strip()

    def close(self):
        try:
            self.command("QUIT")
        except OSError:
            pass
        self.control.close()
        try:
            self.proc.wait(BOUND)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def open_line(link):
    """The program's side of the line, as Wine opens a COM port."""
    return os.open(link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)


def hung_up(fd):
    """True when the line behind fd is gone (its calls fail with EIO)."""
    try:
        fcntl.ioctl(fd, termios.TIOCMGET, b"\0\0\0\0")
    except OSError as e:
        if e.errno == errno.EIO:
            return True
        if e.errno == errno.ENOTTY:  # a pseudo-terminal has no modem lines
            return False
        raise
    return False


def read_exactly(fd, count):
    data = b""
    deadline = time.monotonic() + BOUND
    while len(data) < count and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], deadline - time.monotonic())
        if ready:
            try:
                data += os.read(fd, count - len(data))
            except BlockingIOError:
                pass
    return data


class VirtualDeviceTest(unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.TemporaryDirectory()
        self.device = DeviceProcess(self.workdir.name)

    def tearDown(self):
        self.device.close()
        self.workdir.cleanup()

    def test_unplug_hangs_up_the_line_before_it_answers(self):
        # The program writes all the time, so that the daemon is waiting on
        # or reading the master side whenever UNPLUG comes.
        for round_ in range(200):
            line = open_line(self.device.link)
            stop = threading.Event()

            def program_writes():
                while not stop.is_set():
                    try:
                        os.write(line, b"p")
                    except BlockingIOError:
                        pass
                    except OSError:
                        return  # hung up
                    time.sleep(0.0005)

            writer = threading.Thread(target=program_writes)
            writer.start()
            try:
                self.assertEqual(self.device.command("UNPLUG"), "OK")
                self.assertTrue(hung_up(line), "round %d: the line is still up after UNPLUG" % round_)
            finally:
                stop.set()
                writer.join()
                os.close(line)
            self.assertEqual(self.device.command("PLUG"), "OK")

    def test_bytes_cross_both_ways_after_many_rounds(self):
        for _ in range(50):
            line = open_line(self.device.link)
            os.write(line, b"q")
            self.assertEqual(self.device.command("UNPLUG"), "OK")
            os.close(line)
            self.assertEqual(self.device.command("PLUG"), "OK")
        line = open_line(self.device.link)
        try:
            self.assertEqual(self.device.command("WRITE 0d0a41"), "OK")
            self.assertEqual(read_exactly(line, 3), b"\r\nA")
            os.write(line, b"SI\r\n")
            deadline = time.monotonic() + BOUND
            received = ""
            while not received.endswith("5349" + "0d0a") and time.monotonic() < deadline:
                received = self.device.command("RECEIVED")
            self.assertTrue(received.endswith("5349" + "0d0a"), received)
            self.assertEqual(self.device.command("UNPLUG"), "OK")
            self.assertTrue(hung_up(line))
        finally:
            os.close(line)


if __name__ == "__main__":
    unittest.main()
