"""The array shapes the filter functions take.

Mono: a 1-D array of samples. Stereo: frames in rows, shape (n, 2), or a
1-D array of an even number of interleaved samples. Channel-first data of
shape (2, n) is refused rather than read as interleaved.
"""


def check_mono(name, array, stereo_hint):
    """`stereo_hint` says where a stereo signal goes instead."""
    if array.ndim == 1:
        return
    hint = ""
    if array.ndim == 2 and array.shape[1] == 1:
        hint = " (use %s[:, 0])" % name
    elif array.ndim == 2 and 2 in array.shape:
        hint = " (%s)" % stereo_hint
    raise ValueError("%s: mono filtering takes a 1-D array, not shape %s%s"
                     % (name, array.shape, hint))


def check_stereo(name, array):
    if array.ndim == 1:
        if array.size % 2:
            raise ValueError("%s: interleaved stereo holds an even number of "
                             "samples, not %d" % (name, array.size))
        return
    if array.ndim == 2 and array.shape[1] == 2:
        return
    if array.ndim == 2 and array.shape[0] == 2:
        raise ValueError(
            "%s: shape %s holds the channels in rows; stereo takes the "
            "frames in rows, shape (n, 2): pass %s.T.copy()"
            % (name, array.shape, name))
    raise ValueError("%s: stereo filtering takes shape (n, 2) or a 1-D array "
                     "of interleaved samples, not shape %s"
                     % (name, array.shape))
