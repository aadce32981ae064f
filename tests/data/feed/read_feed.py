"""Reads a feed with feedparser, as a feed reader would, and prints what it
found as JSON: whether it was well-formed, its version, and the feed's and
each entry's values, relative links resolved.

    read_feed.py FEED

Exits with 77 when feedparser is not installed.
"""
import json
import sys

try:
    import feedparser
except ImportError:
    sys.exit(77)

parsed = feedparser.parse(sys.argv[1])
print(json.dumps({
    "bozo": bool(parsed.bozo),
    "problem": str(parsed.get("bozo_exception", "")),
    "version": parsed.version,
    "title": parsed.feed.get("title"),
    "id": parsed.feed.get("id"),
    "updated": parsed.feed.get("updated"),
    "link": parsed.feed.get("link"),
    "author": parsed.feed.get("author"),
    "entries": [{
        "title": e.get("title"),
        "id": e.get("id"),
        "updated": e.get("updated"),
        "link": e.get("link"),
        "summary": e.get("summary"),
        "content": e.content[0].value if e.get("content") else None,
        "contentType": e.content[0].type if e.get("content") else None,
    } for e in parsed.entries],
}))
