"""Prepares the demo folder and server for scripts/demo, runs Wrenfold, and
stops the server when Wrenfold closes. Run with Debian's /usr/bin/python3.

    demo.py --build DIR [--folder DIR] [--port PORT]   prepare and run
    demo.py --check [--folder DIR] [--port PORT]       only check the options

On every exit (Wrenfold closed, an error, Ctrl+C, SIGTERM, SIGHUP) the server
stops and a demo folder of its own making in /tmp is removed; a folder given
with --folder stays."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
USER = "demo"
PASSWORD = "demo-password"
SCRAMBLE_KEY = b"MossyGlen"

PAGE = """<html>
<head><title>Downloads</title></head>
<body>
<h1>Our downloads</h1>
<!-- LINKSTART -->
<p>The list appears here after "3. Change File" and "4. Send File".</p>
<!-- LINKEND -->
</body>
</html>
"""

ITEMS = [
    (1, "Wrenfold Tutorial", "A short guide.\r\nRead it first.", "tutorial.pdf", "120 KB", "1/2/2026", "1.0"),
    (2, "Sample Setup", "A Setup to start from.", "sample.zip", "4 KB", "3/4/2026", "2.1"),
    (3, "Release Notes", "What changed.", "notes.txt", "2 KB", "5/6/2026", "2.1"),
]


def scramble(data: bytes) -> bytes:
    """The password scrambling of the setup file (its own inverse)."""
    out = bytearray(data)
    j = len(SCRAMBLE_KEY) - 1
    for i, c in enumerate(out):
        if j < 0:
            j = len(SCRAMBLE_KEY) - 1
        if c != SCRAMBLE_KEY[j]:
            out[i] = c ^ SCRAMBLE_KEY[j]
        j -= 1
    return bytes(out)


def escape(data: bytes) -> bytes:
    for a, b in ((b"&", b"&amp;"), (b"<", b"&lt;"), (b">", b"&gt;"), (b"'", b"&apos;"), (b'"', b"&quot;")):
        data = data.replace(a, b)
    return data


def element(name: str, text: bytes) -> bytes:
    tag = name.encode()
    return b"<" + tag + b"/>" if not text else b"<" + tag + b">" + escape(text) + b"</" + tag + b">"


def set_value(xml: bytes, name: str, text: bytes) -> bytes:
    tag = name.encode()
    short = b"<" + tag + b"/>"
    start = xml.find(b"<" + tag + b">")
    if start >= 0:
        end = xml.index(b"</" + tag + b">", start) + len(tag) + 3
        return xml[:start] + element(name, text) + xml[end:]
    return xml.replace(short, element(name, text), 1)


def port_number(text: str) -> int:
    try:
        port = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError("not a port number: " + text)
    if not 1 <= port <= 65535:
        raise argparse.ArgumentTypeError("a port number is 1 to 65535, not " + text)
    return port


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        prog="scripts/demo",
        description="Starts an FTP server on 127.0.0.1 with a sample page, and Wrenfold on a Setup "
                    "\"Demo\" that points at it.")
    parser.add_argument("--folder", metavar="DIR",
                        help="the demo folder, made when missing (it must be empty), and kept afterwards; "
                             "default: a new folder in /tmp, removed when the demo ends")
    parser.add_argument("--port", metavar="PORT", type=port_number, default=0,
                        help="the FTP server's port on 127.0.0.1 (default: a free one)")
    parser.add_argument("--build", metavar="DIR", help=argparse.SUPPRESS)
    parser.add_argument("--check", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    if args.folder is not None and os.path.lexists(args.folder):
        if not os.path.isdir(args.folder) or os.path.islink(args.folder):
            parser.error("--folder %s: not a folder" % args.folder)
        if os.listdir(args.folder):
            parser.error("--folder %s: the folder is not empty" % args.folder)
    if not args.check and args.build is None:
        parser.error("--build names the folder of the built programs")
    return args


def leave_on_signal(number, _frame):
    """SIGTERM and SIGHUP end the demo as Ctrl+C does: through the clean-up."""
    raise SystemExit(128 + number)


def start_server(folder, port):
    """Fills the server's folder and starts the server on it. Returns the
    server and its address."""
    root = os.path.join(folder, "server")
    os.makedirs(os.path.join(root, "Files"))
    with open(os.path.join(root, "Files.html"), "w", newline="\n") as f:
        f.write(PAGE)

    command = ["/usr/bin/python3", os.path.join(HERE, "ftpserver.py"), "--root", root, "--user", USER,
               "--password", PASSWORD]
    if port:
        command += ["--port", str(port)]
    # A session of its own: Ctrl+C reaches the demo and Wrenfold, and the
    # server stops in order when the demo closes its standard input.
    server = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                              start_new_session=True)
    listening = server.stdout.readline().strip()
    if not listening:
        server.stdin.close()
        server.wait()
        raise SystemExit("scripts/demo: the FTP server did not start%s" %
                         (" (is port %d in use?)" % port if port else ""))
    return server, "127.0.0.1:" + listening


def prepare_program(build, folder, host):
    """Fills the program's folder of the demo folder."""
    # The program's folder: the window, its guide (for F1), and the marker
    # that makes it keep its files there, beside itself.
    program = os.path.join(folder, "program")
    os.makedirs(os.path.join(program, "Files"))
    for name in ("wrenfold", "wrenfold-guide.html", "Wrenfold.portable"):
        shutil.copy(os.path.join(build, name), program)
    # A new Setup's file, written by Wrenfold itself, then pointed at the demo server.
    subprocess.run([os.path.join(build, "wrenfold-cli"), "--folder", program, "save"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(program, "WFDefault.wfs"), "rb") as f:
        setup = f.read()
    for name, text in (("FTPHost", host.encode()), ("FTPUser", USER.encode()),
                       ("FTPPassword", scramble(PASSWORD.encode())), ("PreviewURL", b""),
                       ("FileURLPrefix", b"http://www.example.com/Files/"), ("BulletItems", b"True")):
        setup = set_value(setup, name, text)
    with open(os.path.join(program, "Demo.wfs"), "wb") as f:
        f.write(setup)
    links = b"".join(
        b"<Link>" + element("Order", str(o).encode()) + element("Title", t.encode()) +
        element("Notes", n.encode()) + element("FileName", fn.encode()) + element("Full", b"False") +
        element("Size", s.encode()) + element("Date", d.encode()) + element("Version", v.encode()) +
        b"<Image/></Link>"
        for o, t, n, fn, s, d, v in ITEMS)
    declaration = b'<?xml version="1.0" encoding="windows-1252"?>\n'
    with open(os.path.join(program, "Demo.wfi"), "wb") as f:
        f.write(declaration + b"<Links>" + links + b"</Links>")
    with open(os.path.join(program, "Wrenfold.wfa"), "wb") as f:
        f.write(declaration + b"<LocalSettings><Application><LastFile>Demo</LastFile></Application></LocalSettings>")
    for _, name, _, fn, _, _, _ in ITEMS:
        with open(os.path.join(program, "Files", fn), "w") as f:
            f.write(name + "\n")

    print("Demo folder: " + folder)
    print("FTP server:  ftp://" + host + "/ (user " + USER + ")")
    print("Press 1. Log On, 2. Get File, 3. Change File, 4. Send File, 5. Log Off on the Actions tab.")


def main() -> int:
    args = parse_arguments(sys.argv[1:])
    if args.check:
        return 0
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, leave_on_signal)
    own_folder = args.folder is None
    server = None
    folder = None
    try:
        if own_folder:
            folder = tempfile.mkdtemp(prefix="wrenfold-demo-")
        else:
            folder = os.path.abspath(args.folder)
            os.makedirs(folder, exist_ok=True)
        server, host = start_server(folder, args.port)
        prepare_program(os.path.abspath(args.build), folder, host)
        return subprocess.call([os.path.join(folder, "program", "wrenfold")])
    except KeyboardInterrupt:
        return 128 + signal.SIGINT
    finally:
        # No second signal breaks off the clean-up.
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        if server is not None:
            server.stdin.close()
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
            page = os.path.join(folder, "server", "Files.html")
            if os.path.isfile(page):
                with open(page) as f:
                    print("\nThe page on the server now reads:\n")
                    print(f.read())
        if own_folder and folder is not None:
            shutil.rmtree(folder, ignore_errors=True)
            print("The demo folder %s was removed (scripts/demo --folder DIR keeps one)." % folder)
        elif folder is not None:
            print("The demo folder stays: " + folder)


if __name__ == "__main__":
    sys.exit(main())
