"""An independent reader of the skin store's form stream.

Written from the format's table of value tags, without the runtime's reader, so
the tests can cross-check what tools/skinpack writes and what the program
reads. Used by check_skin_stream.py and by the contact sheet
(tools/skinpack/contact_sheet.py).
"""

import struct


class StreamError(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise StreamError("read past the end at %d" % self.pos)
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def byte(self):
        return self.take(1)[0]

    def short_string(self):
        return self.take(self.byte()).decode("utf-8")

    def value(self):
        """(tag, payload) of one value; the tags the store uses."""
        tag = self.byte()
        if tag == 0x00:
            return ("vaNull", None)
        if tag == 0x02:
            return ("vaInt8", struct.unpack("<b", self.take(1))[0])
        if tag == 0x03:
            return ("vaInt16", struct.unpack("<h", self.take(2))[0])
        if tag == 0x04:
            return ("vaInt32", struct.unpack("<i", self.take(4))[0])
        if tag == 0x06:
            return ("vaString", self.take(self.byte()).decode("latin-1"))
        if tag == 0x07:
            return ("vaIdent", self.take(self.byte()).decode("ascii"))
        if tag == 0x08:
            return ("vaFalse", False)
        if tag == 0x09:
            return ("vaTrue", True)
        if tag == 0x0A:
            n = struct.unpack("<I", self.take(4))[0]
            return ("vaBinary", self.take(n))
        if tag == 0x0B:
            names = []
            while True:
                s = self.short_string()
                if not s:
                    return ("vaSet", names)
                names.append(s)
        if tag == 0x0E:
            items = []
            while True:
                nxt = self.data[self.pos] if self.pos < len(self.data) else None
                if nxt == 0x00:
                    self.pos += 1
                    return ("vaCollection", items)
                order = None
                if nxt in (0x02, 0x03, 0x04):
                    order = self.value()
                if self.byte() != 0x01:
                    raise StreamError("collection item without vaList at %d" % self.pos)
                items.append({"order": order, "properties": self.properties()})
        if tag == 0x12:
            n = struct.unpack("<I", self.take(4))[0]
            return ("vaWString", self.take(2 * n).decode("utf-16-le"))
        if tag == 0x14:
            n = struct.unpack("<I", self.take(4))[0]
            return ("vaUTF8String", self.take(n).decode("utf-8"))
        raise StreamError("unknown tag 0x%02x at %d" % (tag, self.pos - 1))

    def properties(self):
        props = []
        while True:
            if self.data[self.pos] == 0x00:
                self.pos += 1
                return props
            name = self.short_string()
            props.append((name, self.value()))

    def obj(self):
        if self.data[self.pos] & 0xF0 == 0xF0:
            raise StreamError("unexpected filer flags")
        cls = self.short_string()
        name = self.short_string()
        props = self.properties()
        children = []
        while self.data[self.pos] != 0x00:
            children.append(self.obj())
        self.pos += 1
        return {"class": cls, "name": name, "properties": props, "children": children}


def read_stream(data):
    r = Reader(data)
    if r.take(4) != b"TPF0":
        raise StreamError("no TPF0 signature")
    root = r.obj()
    return root, r.pos


def decode_picture(block):
    """The "Data" block: (width, height, [(a, r, g, b), ...] rows from the top)."""
    if len(block) < 8:
        raise StreamError("data block shorter than its header")
    w, h = struct.unpack("<ii", block[:8])
    if w < 0 or h < 0 or len(block) != 8 + 4 * w * h:
        raise StreamError("data block of %d bytes for %d x %d" % (len(block), w, h))
    px = []
    for i in range(w * h):
        b, g, r, a = block[8 + 4 * i:12 + 4 * i]
        px.append((a, r, g, b))
    return w, h, px


def pictures(root):
    """[(name, name tag, draw mode or None, resampler, data block)] in order."""
    lst = root["children"][0]
    items = dict(lst["properties"])["Bitmaps"][1]
    out = []
    for item in items:
        props = item["properties"]
        d = dict(props)
        out.append((d["ResID"][1], d["ResID"][0],
                    d["Bitmap.DrawMode"][1] if "Bitmap.DrawMode" in d else None,
                    d["Bitmap.ResamplerClassName"][1], d["Bitmap.Data"][1]))
    return out
