"""The filter record, laid out as the C++ struct CBWState."""

import ctypes


class Channel(ctypes.Structure):
    """The history of one channel: the last two inputs and outputs."""

    _fields_ = [
        ("x1", ctypes.c_float),  # previous input
        ("x2", ctypes.c_float),  # input two frames back
        ("y1", ctypes.c_float),  # previous output
        ("y2", ctypes.c_float),  # output two frames back
    ]


class CBWState(ctypes.Structure):
    """One biquad: y = a0*x + a1*x1 + a2*x2 - b1*y1 - b2*y2.

    hist[0] is the mono or left channel, hist[1] the right one; tailFrames
    counts the frames since the start of the last call with input. A new
    record is all zeros, like one created by the C++ header.
    """

    _fields_ = [
        ("a0", ctypes.c_float),
        ("a1", ctypes.c_float),
        ("a2", ctypes.c_float),
        ("b1", ctypes.c_float),
        ("b2", ctypes.c_float),
        ("hist", Channel * 2),
        ("tailFrames", ctypes.c_int32),
    ]

    def coefficients(self):
        """(a0, a1, a2, b1, b2) as Python floats."""
        return (self.a0, self.a1, self.a2, self.b1, self.b2)
