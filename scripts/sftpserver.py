#!/usr/bin/python3
"""A small SFTP server for Wrenfold's tests, built on Debian's python3-asyncssh.

Run it with Debian's own interpreter (another python3 may come first on PATH):

    /usr/bin/python3 scripts/sftpserver.py --root DIR --user NAME --password WORD --host-key FILE

It accepts one user name and password of its own (no account of the machine
is used or touched) and serves the folder DIR as that user's whole file
system. It listens on 127.0.0.1 only, on a free port chosen by the system (or
on --port PORT), and prints that port number on a line of its own on standard
output as soon as it listens, then the SHA-256 fingerprint of its host key as
`ssh-keygen -l` shows it ("SHA256:..."). The host key is read from FILE; when
FILE does not exist, a new Ed25519 key is made and written there first.

It serves until its standard input reaches end of file (the test that started
it closed the pipe, or ended), or until it is killed. Without python3-asyncssh
it exits with status 3, so that a test can tell that no SSH server can run here.
"""

import argparse
import asyncio
import os
import sys
import threading
import warnings

# asyncssh imports ciphers that the cryptography package warns about; the
# tests never offer them, and the warnings would only fill the test output.
warnings.simplefilter("ignore")

try:
    import asyncssh
except ImportError:
    print("sftpserver.py: python3-asyncssh is not installed", file=sys.stderr, flush=True)
    sys.exit(3)


def host_key(path):
    if not os.path.exists(path):
        key = asyncssh.generate_private_key("ssh-ed25519")
        with os.fdopen(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "wb") as f:
            f.write(key.export_private_key())
    return asyncssh.read_private_key(path)


def make_server_class(user, password):
    class Server(asyncssh.SSHServer):
        def begin_auth(self, username):
            return True

        def password_auth_supported(self):
            return True

        def validate_password(self, username, offered):
            return username == user and offered == password

    return Server


async def serve(args):
    key = host_key(args.host_key)
    root = os.path.abspath(args.root).encode()
    server = await asyncssh.create_server(
        make_server_class(args.user, args.password), "127.0.0.1", args.port,
        server_host_keys=[key],
        sftp_factory=lambda channel: asyncssh.SFTPServer(channel, chroot=root),
        allow_scp=False)
    print(server.sockets[0].getsockname()[1], flush=True)
    print(key.get_fingerprint("sha256"), flush=True)
    await asyncio.Event().wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="folder served as the user's file system")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--host-key", required=True, help="private host key file (made when missing)")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    def stop_when_stdin_closes():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    asyncio.run(serve(args))


if __name__ == "__main__":
    main()
