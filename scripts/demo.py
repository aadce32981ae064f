"""Prepares the demo folder and server for scripts/demo, runs Wrenfold, and
stops the server when Wrenfold closes. Run with Debian's /usr/bin/python3."""

import os
import shutil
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


def main() -> int:
    build = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="wrenfold-demo-")
    root = os.path.join(folder, "server")
    os.makedirs(os.path.join(root, "Files"))
    with open(os.path.join(root, "Files.html"), "w", newline="\n") as f:
        f.write(PAGE)

    server = subprocess.Popen(
        ["/usr/bin/python3", os.path.join(HERE, "ftpserver.py"), "--root", root, "--user", USER,
         "--password", PASSWORD],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port = server.stdout.readline().strip()
    host = "127.0.0.1:" + port

    program = os.path.join(folder, "program")
    os.makedirs(os.path.join(program, "Files"))
    shutil.copy(os.path.join(build, "wrenfold"), program)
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
    try:
        return subprocess.call([os.path.join(program, "wrenfold")])
    finally:
        server.stdin.close()
        server.wait(timeout=10)
        with open(os.path.join(root, "Files.html")) as f:
            print("\nThe page on the server now reads:\n")
            print(f.read())


if __name__ == "__main__":
    sys.exit(main())
