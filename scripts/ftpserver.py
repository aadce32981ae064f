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

--tls-cert FILE serves FTP over explicit TLS (AUTH TLS), required on the
control and on the data connections, with the private key and the certificate
in FILE (PEM). When FILE does not exist, a self-signed certificate for
"localhost" with a new key is made and written there first. The server then
prints a second line: the certificate's SHA-256 fingerprint, as
`openssl x509 -fingerprint -sha256` shows it ("AB:CD:...").

--idle-timeout SECONDS closes a control connection that sat that long
without a command, as real servers do (pyftpdlib first replies "421 Control
connection timed out."), and then prints the line "closed an idle connection",
so that a test can wait for that moment.

--announce-idle SECONDS prints the line "idle connection" once a control
connection has had no command for that long (it stays open), so that a test
can act on a connection known to have sat idle.

--port PORT listens on that port instead, so that a test can start the server
again where a client expects it (with another certificate, say).

Some servers behave worse than pyftpdlib; these flags make it one of them:
--no-rename-over refuses to rename a file onto a name that exists,
--refuse-rename PATTERN refuses to rename a file whose name matches the shell
pattern, and --truncate-uploads drops the last byte of every file received.

--pretend-rename answers RNTO with 250 and renames nothing.

--hash names "HASH SHA-256" among the features (FEAT) and answers HASH with
the SHA-256 of a file, as some servers do (pyftpdlib itself has no HASH).
--no-mdtm and --no-size take MDTM or SIZE away, as servers without them do:
the command is not understood, and FEAT does not name it.

Breaks in the middle of a job:
--drop-upload-after BYTES closes the data connection of every upload once
that many bytes have arrived, and answers "426"; the bytes received stay in
the file, as on a real server. --stop-after-rename ends the server right after
the first rename it carried out: the next command, on any connection, finds
it gone (it prints "stopped after a rename" first).
--drop-after CMD N carries out the Nth RNTO or DELE (CMD) that succeeds and
then closes that control connection unanswered, once; the server goes on
serving, so a client can log on again. --end-after CMD N ends the server
there instead (it prints "ended after CMD" first): the line stays down.
"""

import argparse
import datetime
import fnmatch
import hashlib
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def make_certificate(path):
    """Writes a new key and a self-signed certificate for localhost to path."""
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "localhost")])
    now = datetime.datetime.now(datetime.timezone.utc)
    certificate = (x509.CertificateBuilder()
                   .subject_name(name).issuer_name(name)
                   .public_key(key.public_key())
                   .serial_number(x509.random_serial_number())
                   .not_valid_before(now - datetime.timedelta(days=1))
                   .not_valid_after(now + datetime.timedelta(days=30))
                   .sign(key, hashes.SHA256()))
    with os.fdopen(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM,
                                  serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
        f.write(certificate.public_bytes(serialization.Encoding.PEM))


def fingerprint(path):
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes

    with open(path, "rb") as f:
        certificate = x509.load_pem_x509_certificate(f.read())
    return certificate.fingerprint(hashes.SHA256()).hex(":").upper()


def tls_handler():
    """The TLS handler class, made on demand: it needs python3-openssl."""
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class DTPHandler(TLS_DTPHandler):
        # libcurl begins the TLS handshake of a data connection as soon as it
        # is connected, before it sends the transfer command; pyftpdlib 1.5.7
        # drops a data connection that has something to read before that
        # command, so it is kept while the handshake runs.
        def readable(self):
            return self._ssl_accepting or super().readable()

    class Handler(TLS_FTPHandler):
        tls_control_required = True
        tls_data_required = True
        dtp_handler = DTPHandler

    return Handler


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
    parser.add_argument("--pretend-rename", action="store_true", help="answer RNTO with 250, rename nothing")
    parser.add_argument("--hash", action="store_true", help="offer HASH with SHA-256")
    parser.add_argument("--no-mdtm", action="store_true", help="offer no MDTM")
    parser.add_argument("--no-size", action="store_true", help="offer no SIZE")
    parser.add_argument("--drop-upload-after", type=int, default=0, metavar="BYTES",
                        help="close the data connection of an upload after BYTES")
    parser.add_argument("--stop-after-rename", action="store_true",
                        help="end the server at the first command after a rename")
    for flag, what in (("--drop-after", "close the control connection"), ("--end-after", "end the server")):
        parser.add_argument(flag, nargs=2, metavar=("CMD", "N"),
                            help="%s, unanswered, once the Nth RNTO or DELE is carried out" % what)
    parser.add_argument("--tls-cert", help="PEM file with key and certificate (made when missing)")
    parser.add_argument("--idle-timeout", type=float, default=0,
                        help="close a control connection idle that long, and say so")
    parser.add_argument("--announce-idle", type=float, default=0,
                        help="say when a control connection sat that long without a command")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    if args.tls_cert and (args.write_limit or args.read_limit):
        parser.error("--write-limit and --read-limit serve plain FTP only")

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    logging.getLogger("pyftpdlib").setLevel(logging.WARNING)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, os.path.abspath(args.root), perm="elradfmwMT")

    base = tls_handler() if args.tls_cert else FTPHandler

    # The command whose Nth success breaks the line, and how: {CMD: (N, how)}.
    breaks = {}
    for how, given in (("drop", args.drop_after), ("end", args.end_after)):
        if given:
            if given[0] not in ("RNTO", "DELE"):
                parser.error("--%s-after takes RNTO or DELE" % how)
            breaks[given[0]] = (int(given[1]), how)
    carried_out = {"RNTO": 0, "DELE": 0}

    class Handler(base):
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
            if source and args.pretend_rename:
                self._rnfr = None
                self.respond("250 Renaming ok.")
                return None
            renamed = self._carry_out("RNTO", super().ftp_RNTO, path)
            if renamed and args.stop_after_rename:
                stopping.set()
            return renamed

        def ftp_DELE(self, path):
            return self._carry_out("DELE", super().ftp_DELE, path)

        def _carry_out(self, command, run, path):
            """Runs pyftpdlib's own command; the Nth success of --drop-after or
            --end-after breaks the line before its answer goes out."""
            if command not in breaks:
                return run(path)
            self._held = []
            try:
                done = run(path)
            finally:
                held, self._held = self._held, None
            if done:
                carried_out[command] += 1
                count, how = breaks[command]
                if carried_out[command] == count:
                    if how == "end":
                        print("ended after " + command, flush=True)
                        os._exit(0)
                    self.close()
                    return done
            for reply in held:
                super().respond(*reply)
            return done

        def respond(self, resp, logfun=logging.debug):
            held = getattr(self, "_held", None)
            if held is None:
                return super().respond(resp, logfun)
            self._last_response = resp
            held.append((resp, logfun))
            return None

        proto_cmds = dict(base.proto_cmds)
        if args.no_mdtm:
            del proto_cmds["MDTM"]
        if args.no_size:
            del proto_cmds["SIZE"]
        if args.hash:
            proto_cmds["HASH"] = dict(perm="r", auth=True, arg=True, help="Syntax: HASH <SP> file-name")

        def ftp_FEAT(self, line):
            if not args.hash:
                return super().ftp_FEAT(line)
            features = ["EPRT", "EPSV", "HASH SHA-256*", "OPTS HASH", "PASV", "UTF8"]
            features += [name for name in ("MDTM", "SIZE") if name in self.proto_cmds]
            self.push("211-Features supported:\r\n" + "".join(" %s\r\n" % f for f in features) + "211 End FEAT.\r\n")

        def ftp_OPTS(self, line):
            if args.hash and line.upper().startswith("HASH"):
                self.respond("200 SHA-256")
                return
            return super().ftp_OPTS(line)

        def ftp_HASH(self, path):
            # pyftpdlib has made the argument a path in the served folder.
            if not self.fs.isfile(path):
                self.respond("550 No such file.")
                return
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            self.respond("213 SHA-256 0-%d %s %s" % (os.path.getsize(path), digest, self.fs.fs2ftp(path)))

        def pre_process_command(self, line, cmd, arg):
            if stopping.is_set():
                print("stopped after a rename", flush=True)
                os._exit(0)
            return super().pre_process_command(line, cmd, arg)

        def handle(self):
            super().handle()
            self._announce_idle_later()

        def found_terminator(self):
            super().found_terminator()
            self._announce_idle_later()

        def _announce_idle_later(self):
            if args.announce_idle <= 0:
                return
            announcer = getattr(self, "_announcer", None)
            if announcer is not None and not announcer.cancelled:
                announcer.cancel()
            self._announcer = self.ioloop.call_later(
                args.announce_idle, lambda: print("idle connection", flush=True))

        def handle_timeout(self):
            self._closed_idle = True
            super().handle_timeout()

        def close(self):
            announcer = getattr(self, "_announcer", None)
            if announcer is not None and not announcer.cancelled:
                announcer.cancel()
            super().close()
            if getattr(self, "_closed_idle", False):
                self._closed_idle = False
                print("closed an idle connection", flush=True)

        def on_file_received(self, file):
            if args.truncate_uploads:
                size = os.path.getsize(file)
                os.truncate(file, max(0, size - 1))

    handler = Handler
    handler.authorizer = authorizer
    stopping = threading.Event()
    # pyftpdlib waits 3 s before answering a wrong password; tests need not.
    handler.auth_failed_timeout = 0.05
    if args.idle_timeout > 0:
        handler.timeout = args.idle_timeout
    if args.write_limit > 0 or args.read_limit > 0:
        dtp = ThrottledDTPHandler
        dtp.write_limit = args.write_limit
        dtp.read_limit = args.read_limit
        handler.dtp_handler = dtp
    if args.drop_upload_after > 0:
        class DroppingDTPHandler(handler.dtp_handler):
            def handle_read(self):
                super().handle_read()
                if self.receive and not self._closed and self.tot_bytes_received >= args.drop_upload_after:
                    self.transfer_finished = False
                    self._resp = ("426 Connection closed; transfer aborted.", logging.debug)
                    self.close()

            handle_read_event = handle_read

        handler.dtp_handler = DroppingDTPHandler
    if args.tls_cert:
        if not os.path.exists(args.tls_cert):
            make_certificate(args.tls_cert)
        handler.certfile = args.tls_cert

    server = FTPServer(("127.0.0.1", args.port), handler)
    print(server.socket.getsockname()[1], flush=True)
    if args.tls_cert:
        print(fingerprint(args.tls_cert), flush=True)

    def stop_when_stdin_closes():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=stop_when_stdin_closes, daemon=True).start()
    # pyftpdlib's loop can round the wait for its next timer down to 0 ms,
    # which its poller takes as "wait for ever": the idle time-out would then
    # fire only at the next command. A bounded wait makes it fire on time.
    timed = args.idle_timeout > 0 or args.announce_idle > 0
    server.serve_forever(timeout=0.05 if timed else None, handle_exit=False)


if __name__ == "__main__":
    main()
