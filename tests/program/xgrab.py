#!/usr/bin/env python3
"""Prints a digest of what an X window shows (its pixels), so that a script can tell whether a
window's content changed.   xgrab.py WINDOW_ID [LEFT]   (LEFT: only the pixels from that column on)"""
import ctypes
import hashlib
import sys


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("pad", ctypes.c_long * 32)]


def main():
    window = int(sys.argv[1])
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XDestroyImage = None  # a macro in Xlib; the process ends right after
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("xgrab: cannot open the display")
    attributes = XWindowAttributes()
    if not x.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        sys.exit("xgrab: no such window")
    z_pixmap = 2
    left = min(int(sys.argv[2]), attributes.width - 1) if len(sys.argv) > 2 else 0
    image = x.XGetImage(display, window, left, 0, attributes.width - left, attributes.height, 0xFFFFFFFF, z_pixmap)
    if not image:
        sys.exit("xgrab: cannot read the window")
    data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
    print(hashlib.sha1(data).hexdigest())
    x.XCloseDisplay(display)


if __name__ == "__main__":
    main()
