#!/usr/bin/python3
"""A small FTP server for Wrenfold's tests, built on Debian's python3-pyftpdlib.

Run it with Debian's own interpreter (another python3 may come first on PATH):

    /usr/bin/python3 scripts/ftpserver.py --root DIR --user NAME --password WORD

It listens on 127.0.0.1 only, on a free port chosen by the system, and prints
that port number on a line of its own on standard output as soon as it
listens. It serves until its standard input reaches end of file (the test that
started it closed the pipe, or ended), or until it is killed.

--write-limit BYTES slows every download from the server to that many bytes a
second, so that a test can break a transfer while it is still running;
--read-limit BYTES does the same to every upload.

Some servers behave worse than pyftpdlib; these flags make it one of them:
--no-rename-over refuses to rename a file onto a name that exists,
--refuse-rename PATTERN refuses to rename a file whose name matches the shell
pattern, and --truncate-uploads drops the last byte of every file received.
"""

import argparse
import fnmatch
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="folder served as the user's home")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--write-limit", type=int, default=0,
                        help="bytes per second for downloads (0: no limit)")
    parser.add_argument("--read-limit", type=int, default=0,
                        help="bytes per second for uploads (0: no limit)")
    parser.add_argument("--no-rename-over", action="store_true",
                        help="refuse to rename onto an existing file")
    parser.add_argument("--refuse-rename", metavar="PATTERN",
                        help="refuse to rename files whose name matches PATTERN")
    parser.add_argument("--truncate-uploads", action="store_true",
                        help="drop the last byte of every file received")
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, os.path.abspath(args.root), perm="elradfmwMT")

    class Handler(FTPHandler):
        def ftp_RNTO(self, path):
            source = self._rnfr
            refused = None
            if source and args.refuse_rename and fnmatch.fnmatch(os.path.basename(source), args.refuse_rename):
                refused = "550 Renaming this file is not allowed."
            elif source and args.no_rename_over and self.fs.lexists(path):
                refused = "553 File exists."
            if refused:
                self._rnfr = None
                self.respond(refused)
                return None
            return super().ftp_RNTO(path)

        def on_file_received(self, file):
            if args.truncate_uploads:
                size = os.path.getsize(file)
                os.truncate(file, max(0, size - 1))

    handler = Handler
    handler.authorizer = authorizer
    # pyftpdlib waits 3 s before answering a wrong password; tests need not.
    handler.auth_failed_timeout = 0.05
    if args.write_limit > 0 or args.read_limit > 0:
        dtp = ThrottledDTPHandler
        dtp.write_limit = args.write_limit
        dtp.read_limit = args.read_limit
        handler.dtp_handler = dtp

    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)

    def stop_when_stdin_closes():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
