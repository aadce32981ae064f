#!/usr/bin/python3
"""A misbehaving FTP server for Wrenfold's fault tests; Python's standard library only.

Run it with Debian's own interpreter (another python3 may come first on PATH):

    /usr/bin/python3 scripts/faultyftpserver.py --root DIR --user NAME --password WORD [FAULT...]

It speaks just enough FTP for a client in passive mode (USER, PASS, PWD, CWD,
TYPE, EPSV, PASV, SIZE, MDTM, NLST, LIST, RETR, STOR, QUIT), serves the files
of --root, listens on 127.0.0.1 only, on a free port chosen by the system, and
prints that port on a line of its own as soon as it listens. It serves until
its standard input reaches end of file, or until it is killed. Everything it
does is bounded: a stall ends after --stall-seconds, an endless reply after
--endless-bytes.

Faults (the command names are FTP commands, such as RETR):
  --close-after CMD       close the control connection when CMD arrives, unanswered
  --stall-on CMD          answer nothing to CMD (the connection stays open)
  --reply CMD CODE        answer CMD with CODE and a text that repeats the command
  --drop-data-after N     close the data connection of RETR or STOR after N bytes
  --stall-data-after N    send N bytes of a RETR, then nothing more
  --malformed-reply CMD   answer CMD with a line that is no FTP reply
  --endless-reply CMD     answer CMD with one reply line that never ends
  --endless-lines CMD     answer CMD with a reply of continuation lines that never ends
  --size-off-by N         SIZE tells the file's size plus N (N may be negative);
                          RETR still sends the whole file
  --list-entries N        NLST and LIST name N entries, whatever the folder holds
  --endless-listing       NLST and LIST send one name that never ends
"""

import argparse
import os
import socket
import socketserver
import sys
import threading
import time

CHUNK = 16 * 1024


class Session(socketserver.StreamRequestHandler):
    """One control connection."""

    def setup(self):
        super().setup()
        self.args = self.server.args
        self.cwd = "/"
        self.user = None
        self.logged_on = False
        self.passive = None  # the listening socket of the next data connection

    # --- replies -----------------------------------------------------------

    def send(self, text):
        self.wfile.write(text.encode("utf-8", "surrogateescape") + b"\r\n")
        self.wfile.flush()

    def stall(self):
        time.sleep(self.args.stall_seconds)

    def endless(self, pieces):
        """Sends pieces until the byte budget is spent or the client leaves."""
        sent = 0
        try:
            while sent < self.args.endless_bytes:
                self.wfile.write(pieces)
                sent += len(pieces)
            self.wfile.flush()
        except OSError:
            pass

    def fault(self, command, line):
        """Carries out the fault chosen for `command`; True when it replaced the answer."""
        a = self.args
        if command == a.close_after:
            self.request.shutdown(socket.SHUT_RDWR)
            return True
        if command == a.stall_on:
            self.stall()
            return True
        if a.reply and command == a.reply[0]:
            # Some servers repeat the command they refuse, arguments and all.
            self.send("%s '%s': fault injected" % (a.reply[1], line))
            return True
        if command == a.malformed_reply:
            self.send("this is not an FTP reply")
            return True
        if command == a.endless_reply:
            self.endless(b"5" * CHUNK)
            return True
        if command == a.endless_lines:
            self.endless(b"150-and another line of an answer that never ends\r\n" * 256)
            return True
        return False

    # --- the conversation --------------------------------------------------

    def handle(self):
        if not self.fault("GREETING", ""):
            self.send("220 Faulty FTP server ready.")
        while True:
            raw = self.rfile.readline(4096)
            if not raw:
                return
            line = raw.decode("utf-8", "surrogateescape").rstrip("\r\n")
            command, _, argument = line.partition(" ")
            command = command.upper()
            if self.fault(command, line):
                if command == self.args.close_after:
                    return
                continue
            handler = getattr(self, "ftp_" + command, None)
            if handler is None:
                self.send("502 Command not implemented.")
            elif command not in ("USER", "PASS", "QUIT") and not self.logged_on:
                self.send("530 Log on first.")
            elif handler(argument) is False:
                return

    def local_path(self, name):
        path = os.path.normpath(os.path.join(self.cwd, name))
        return os.path.join(self.args.root, path.lstrip("/"))

    def ftp_USER(self, argument):
        self.user = argument
        self.send("331 Password required.")

    def ftp_PASS(self, argument):
        if self.user == self.args.user and argument == self.args.password:
            self.logged_on = True
            self.send("230 Logged on.")
        else:
            self.send("530 Login incorrect.")

    def ftp_QUIT(self, argument):
        self.send("221 Goodbye.")
        return False

    def ftp_PWD(self, argument):
        self.send('257 "%s" is the current directory.' % self.cwd)

    def ftp_CWD(self, argument):
        if not os.path.isdir(self.local_path(argument)):
            self.send("550 No such directory.")
            return
        self.cwd = os.path.normpath(os.path.join(self.cwd, argument))
        self.send("250 Directory changed.")

    def ftp_TYPE(self, argument):
        self.send("200 Type set.")

    def open_passive(self):
        if self.passive:
            self.passive.close()
        self.passive = socket.socket()
        self.passive.bind(("127.0.0.1", 0))
        self.passive.listen(1)
        self.passive.settimeout(10)
        return self.passive.getsockname()[1]

    def ftp_EPSV(self, argument):
        self.send("229 Entering extended passive mode (|||%d|)." % self.open_passive())

    def ftp_PASV(self, argument):
        port = self.open_passive()
        self.send("227 Entering passive mode (127,0,0,1,%d,%d)." % (port // 256, port % 256))

    def ftp_SIZE(self, argument):
        path = self.local_path(argument)
        if os.path.isfile(path):
            self.send("213 %d" % (os.path.getsize(path) + self.args.size_off_by))
        else:
            self.send("550 No such file.")

    def ftp_MDTM(self, argument):
        self.send("550 Not available.")

    def data_connection(self):
        if not self.passive:
            self.send("425 Use EPSV first.")
            return None
        try:
            connection, _ = self.passive.accept()
        except OSError:
            self.send("425 No data connection.")
            return None
        finally:
            self.passive.close()
            self.passive = None
        return connection

    def ftp_NLST(self, argument):
        if self.args.endless_listing:
            self.send("150 Here comes the listing.")
            data = self.data_connection()
            if data:
                with data:
                    sent = 0
                    try:
                        while sent < self.args.endless_bytes:
                            data.sendall(b"n" * CHUNK)
                            sent += CHUNK
                    except OSError:
                        pass
                self.send("226 Listing sent.")
            return
        if self.args.list_entries is not None:
            names = ["entry-%05d.html" % i for i in range(self.args.list_entries)]
        else:
            names = sorted(os.listdir(self.local_path(".")))
        self.send("150 Here comes the listing.")
        data = self.data_connection()
        if data:
            with data:
                data.sendall("".join(n + "\r\n" for n in names).encode("utf-8"))
            self.send("226 Listing sent.")

    ftp_LIST = ftp_NLST

    def ftp_RETR(self, argument):
        path = self.local_path(argument)
        if not os.path.isfile(path):
            self.send("550 No such file.")
            return
        with open(path, "rb") as f:
            content = f.read()
        self.send("150 Sending %s (%d bytes)." % (argument, len(content)))
        data = self.data_connection()
        if not data:
            return
        with data:
            a = self.args
            if a.drop_data_after is not None:
                data.sendall(content[:a.drop_data_after])
                data.shutdown(socket.SHUT_RDWR)
                self.send("426 Connection closed; transfer aborted.")
                return
            if a.stall_data_after is not None:
                data.sendall(content[:a.stall_data_after])
                self.stall()
                return
            data.sendall(content)
        self.send("226 Transfer complete.")

    def ftp_STOR(self, argument):
        self.send("150 Ready to receive.")
        data = self.data_connection()
        if not data:
            return
        received = b""
        with data:
            limit = self.args.drop_data_after
            while True:
                chunk = data.recv(CHUNK)
                if not chunk:
                    break
                received += chunk
                if limit is not None and len(received) >= limit:
                    data.shutdown(socket.SHUT_RDWR)
                    self.send("426 Connection closed; transfer aborted.")
                    return
        with open(self.local_path(argument), "wb") as f:
            f.write(received)
        self.send("226 Transfer complete.")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--close-after", metavar="CMD")
    parser.add_argument("--stall-on", metavar="CMD")
    parser.add_argument("--reply", nargs=2, metavar=("CMD", "CODE"))
    parser.add_argument("--drop-data-after", type=int, metavar="N")
    parser.add_argument("--stall-data-after", type=int, metavar="N")
    parser.add_argument("--malformed-reply", metavar="CMD")
    parser.add_argument("--endless-reply", metavar="CMD")
    parser.add_argument("--endless-lines", metavar="CMD")
    parser.add_argument("--size-off-by", type=int, default=0, metavar="N")
    parser.add_argument("--list-entries", type=int, metavar="N")
    parser.add_argument("--endless-listing", action="store_true")
    parser.add_argument("--stall-seconds", type=float, default=30.0)
    parser.add_argument("--endless-bytes", type=int, default=256 * 1024 * 1024)
    args = parser.parse_args()
    args.root = os.path.abspath(args.root)

    server = Server(("127.0.0.1", 0), Session)
    server.args = args
    print(server.server_address[1], flush=True)

    def stop_when_stdin_closes():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
