"""The two loops blockdsp.Filter can run its library calls in: the compiled
one (blockdsp/_loop.cpp) and the Python one it replaces. A test that takes
the `loop` fixture runs once with each."""

import os

import pytest

import blockdsp
import blockdsp.filtering


@pytest.fixture(params=["compiled", "python"])
def loop(request, monkeypatch):
    if request.param == "python":
        monkeypatch.setattr(blockdsp.filtering, "_compiled", None)
    elif blockdsp.filtering._compiled is None:
        # The build's tests always name it; elsewhere it may be missing.
        assert not os.environ.get("BLOCKDSP_LOOP"), "BLOCKDSP_LOOP not loaded"
        pytest.skip("no compiled loop (blockdsp/_loop.cpp) was built")
    return request.param
