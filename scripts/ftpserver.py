#!/usr/bin/python3
"""A small FTP server for Wrenfold's tests, built on Debian's python3-pyftpdlib.

Run it with Debian's own interpreter (another python3 may come first on PATH):

    /usr/bin/python3 scripts/ftpserver.py --root DIR --user NAME --password WORD

It listens on 127.0.0.1 only, on a free port chosen by the system, and prints
that port number on a line of its own on standard output as soon as it
listens. It serves until its standard input reaches end of file (the test that
started it closed the pipe, or ended), or until it is killed.

--write-limit BYTES slows every download from the server to that many bytes a
second, so that a test can break a transfer while it is still running.
"""

import argparse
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
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, os.path.abspath(args.root), perm="elradfmwMT")

    handler = FTPHandler
    handler.authorizer = authorizer
    # pyftpdlib waits 3 s before answering a wrong password; tests need not.
    handler.auth_failed_timeout = 0.05
    if args.write_limit > 0:
        dtp = ThrottledDTPHandler
        dtp.write_limit = args.write_limit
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
