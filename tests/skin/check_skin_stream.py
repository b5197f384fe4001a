#!/usr/bin/env python3
"""check_skin_stream.py <stream> <manifest>

Cross-checks the packed skin store with an independent reader
(skinstream.py): the exact layout the program expects (root, child, properties, their
tags and order), the 89 names in the store's order, the draw modes, and every
picture's pixels against ImageMagick's decoding of the PNG the manifest
names (`convert f.png rgba:-`). Exits non-zero with a message on the first
difference.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skinstream  # noqa: E402

NAMES = """ZuSkinCheckBox ZuSkinButton ZuSkinRadiobtn ZuSkinDropdownMenu ZuSkinFlatBtn
ZuSkinMsgIcon_Error ZuSkinMsgIcon_Warn ZuSkinMsgIcon_Info ZuSkinMsgIcon_OK
ZuSkinMsgIcon_Question ZuSkinBorderHot ZuSkinBorderNormal ZuSkinBtn_close ZuSkinBtn_max
ZuSkinBtn_mini ZuSkinBtn_restore ZuSkinTips_close ZuSkinSlider_dragBackground
ZuSkinPreview_bkg ZuSkinSlider_Aio_light_bkg ZuSkinPasswordchar ZuSkinKeyboard
ZuSkinDrop_arrow_hot ZuSkinDrop_arrow_normal ZuSkinExpand_1 ZuSkinExpand_2
ZuSkinCancel_18_Normal ZuSkinCancel_18_Hot ZuSkinMenu_bk ZuSkinMenu_hilight
ZuSkinMenu_sub_arrow ZuSkinMenu_icon_check ZuSkinMenu_icon_radio ZuSkinTabDown
ZuSkinTabHover ZuSkinTab_button_normal ZuSkinTab_button_hot ZuSkinTab_button_down
ZuSkinBar_base ZuSkinBar_cur ZuSkinScrollbar_bar_down ZuSkinScrollbar_bar_highlight
ZuSkinScrollbar_bar_normal ZuSkinScrollbar_bkg ZuSkinScrollbar_arrowdown_normal
ZuSkinScrollbar_arrowup_normal ZuSkinScrollbar_horz_bkg ZuSkinScrollbar_horzbar_down
ZuSkinScrollbar_horzbar_highlight ZuSkinScrollbar_horzbar_normal
ZuSkinScrollbar_arrowleft_normal ZuSkinScrollbar_arrowright_normal
ZuSkinScrollbar_arrowdown_down ZuSkinScrollbar_arrowdown_highlight
ZuSkinScrollbar_arrowleft_down ZuSkinScrollbar_arrowleft_highlight
ZuSkinScrollbar_arrowright_down ZuSkinScrollbar_arrowright_highlight
ZuSkinScrollbar_arrowup_down ZuSkinScrollbar_arrowup_highlight ZuSkinDrag_flag
ZuSkinSwitch_on ZuSkinSwitch_off ZuSkinMini_close_btn ZuSkinColor_tabs ZuSkinBrower_back
ZuSkinBrower_front ZuSkinBrower_up ZuSkinBrower_down ZuSkinSearch_icon ZuSkinCalendar_18_N
ZuSkinCalendar_18_H ZuSkinSpin_normal_up ZuSkinSpin_highlight_up ZuSkinSpin_pushed_up
ZuSkinSpin_normal_down ZuSkinSpin_highlight_down ZuSkinSpin_pushed_down ZuSkinToolbtn
ZuSkinCheckedCheckbox_18 ZuSkinCheckedCheckbox_h_18 ZuSkinUncheckedCheckbox_18
ZuSkinUncheckedCheckbox_h_18 背景 Close Reset prev next about""".split()

OPAQUE = {"ZuSkinTabDown", "背景"}


def fail(msg):
    print("check_skin_stream: " + msg)
    sys.exit(1)


def expect(cond, msg):
    if not cond:
        fail(msg)


def main():
    stream_path, manifest = sys.argv[1], sys.argv[2]
    data = open(stream_path, "rb").read()
    root, end = skinstream.read_stream(data)
    expect(end == len(data), "%d bytes after the root object" % (len(data) - end))
    expect(len(NAMES) == 89, "the name list has %d names" % len(NAMES))

    # The root and its one child, exactly.
    expect((root["class"], root["name"]) == ("TZuSkinResDM", "ZuSkinResDM"), "root record")
    expect(root["properties"] == [("OldCreateOrder", ("vaFalse", False)),
                                  ("Height", ("vaInt16", 265)), ("Width", ("vaInt16", 313))],
           "root properties %r" % (root["properties"],))
    expect(len(root["children"]) == 1, "root has %d children" % len(root["children"]))
    child = root["children"][0]
    expect((child["class"], child["name"]) == ("TZuSkinImageList", "ZuSkinImageListMain"),
           "child record")
    expect(child["children"] == [], "the image list has children")
    names = [n for n, _ in child["properties"]]
    expect(names == ["Bitmaps", "Left", "Top"], "image list properties %r" % names)
    props = dict(child["properties"])
    expect(props["Left"] == ("vaInt16", 136) and props["Top"] == ("vaInt8", 88), "design position")
    expect(props["Bitmaps"][0] == "vaCollection", "Bitmaps is no collection")
    items = props["Bitmaps"][1]
    expect(len(items) == 89, "%d items" % len(items))

    # Per item, in this order: ResID, [Bitmap.DrawMode], resampler, Data.
    for i, item in enumerate(items):
        expect(item["order"] is None, "item %d carries an order number" % i)
        p = item["properties"]
        want = ["ResID"] + (["Bitmap.DrawMode"] if NAMES[i] not in OPAQUE else []) + \
               ["Bitmap.ResamplerClassName", "Bitmap.Data"]
        expect([n for n, _ in p] == want, "item %d properties %r" % (i, [n for n, _ in p]))
        d = dict(p)
        tag = "vaWString" if NAMES[i] == "背景" else "vaString"
        expect(d["ResID"] == (tag, NAMES[i]), "item %d is %r, expected %s %s"
               % (i, d["ResID"], tag, NAMES[i]))
        if "Bitmap.DrawMode" in d:
            expect(d["Bitmap.DrawMode"] == ("vaIdent", "dmBlend"), "item %d draw mode" % i)
        expect(d["Bitmap.ResamplerClassName"] == ("vaString", "TNearestResampler"),
               "item %d resampler" % i)
        expect(d["Bitmap.Data"][0] == "vaBinary", "item %d data tag" % i)

    # Pixels: each Data block against ImageMagick's decoding of its PNG.
    folder = os.path.dirname(os.path.abspath(manifest))
    files = {}
    for line in open(manifest, encoding="utf-8"):
        if line.startswith("#") or not line.strip():
            continue
        f = line.rstrip("\n").split("\t")
        files[f[1]] = f[2]
    for name, _, _, _, block in skinstream.pictures(root):
        w, h, px = skinstream.decode_picture(block)
        png = os.path.join(folder, files[name])
        size = subprocess.run(["identify", "-format", "%w %h", png], check=True,
                              capture_output=True, text=True).stdout.split()
        expect([int(size[0]), int(size[1])] == [w, h], "%s: size %s, stream %dx%d"
               % (name, size, w, h))
        raw = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], check=True,
                             capture_output=True).stdout
        for i, (a, r, g, b) in enumerate(px):
            rr, gg, bb, aa = raw[4 * i:4 * i + 4]
            # Under alpha 0 the colour is not part of the picture.
            if aa != a or (a != 0 and (rr, gg, bb) != (r, g, b)):
                fail("%s pixel (%d, %d): stream %r, ImageMagick %r"
                     % (name, i % w, i // w, (a, r, g, b), (aa, rr, gg, bb)))
    print("check_skin_stream: 89 pictures, layout and pixels agree (%d bytes)" % len(data))


if __name__ == "__main__":
    main()
