"""The part of the build that pyproject.toml cannot say: the optional C++
helper blockdsp/_loop.cpp, which blockdsp.Filter loads through ctypes to
run its 256-frame library calls without a Python call per block. Where it
cannot be compiled (no C++ compiler), the package installs without it and
Filter uses its Python loop, with the same output bits."""

from setuptools import Extension, setup

setup(ext_modules=[
    Extension(
        "blockdsp._loop",
        sources=["blockdsp/_loop.cpp"],
        language="c++",
        extra_compile_args=["-std=c++17", "-O2", "-fvisibility=hidden"],
        optional=True,
    ),
])
