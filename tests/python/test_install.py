"""The package installs offline into a fresh virtual environment
(`pip install --no-index --no-build-isolation`, Debian's setuptools), with
its metadata (version, MIT licence) and its compiled loop, and the installed
module then finds the library as each way of naming it says: through
BLOCKDSP_LIBRARY, through the system's loader, and with a clear error that
names both when neither has it. The tree is copied first, so the source
tree is left as it was."""

import importlib.util
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parent.parent.parent
LIBRARY = os.environ.get("BLOCKDSP_LIBRARY")
LIBRARY = os.path.abspath(LIBRARY) if LIBRARY else None

pytestmark = [
    pytest.mark.skipif(importlib.util.find_spec("ensurepip") is None,
                       reason="no venv with pip (Debian's python3-venv)"),
    pytest.mark.skipif(not LIBRARY, reason="BLOCKDSP_LIBRARY is not set"),
]

# Run inside the environment: what the installed module found.
REPORT = """
import importlib.metadata, json, numpy as np, blockdsp
meta = importlib.metadata.metadata("blockdsp")
y = blockdsp.filter(np.ones(1000, np.float32), "lowpass", 1000.0)
print(json.dumps({"module": blockdsp.__file__,
                  "library": blockdsp.library_path,
                  "loop": blockdsp.library.loop_path,
                  "version": meta["Version"], "license": meta["License"],
                  "classifiers": meta.get_all("Classifier"),
                  "settled": float(y[-1])}))
"""


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(blockdsp VERSION ([0-9.]+)", text).group(1)


@pytest.fixture(scope="module")
def venv(tmp_path_factory):
    """A fresh environment that sees the system's NumPy, with the package
    installed from a copy of python/."""
    root = tmp_path_factory.mktemp("install")
    tree = root / "python"
    shutil.copytree(SOURCE / "python", tree, ignore=shutil.ignore_patterns(
        "__pycache__", "build", "*.egg-info", "*.so"))
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages",
                    str(root / "venv")], check=True)
    python = root / "venv" / "bin" / "python"
    env = clean_env()
    env.update(PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    run = subprocess.run(
        [str(python), "-m", "pip", "install", "--no-index",
         "--no-build-isolation", str(tree)],
        cwd=root, env=env, capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    return root, python


def clean_env(**extra):
    """The environment without the test run's settings for the module."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("BLOCKDSP_LIBRARY", "BLOCKDSP_LOOP", "PYTHONPATH",
                        "LD_LIBRARY_PATH")}
    env.update(extra)
    return env


def report(venv, **extra):
    root, python = venv
    return subprocess.run([str(python), "-c", REPORT], cwd=root,
                          env=clean_env(**extra), capture_output=True,
                          text=True)


def installed_system_wide():
    """Whether the system's loader knows a libblockdsp.so.1 already."""
    try:
        listing = subprocess.run(["/sbin/ldconfig", "-p"],
                                 capture_output=True, text=True).stdout
    except OSError:
        return False
    return "libblockdsp.so.1 " in listing


def found(run):
    import json
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout)


def test_installs_with_its_metadata_and_its_compiled_loop(venv):
    root, _ = venv
    result = found(report(venv, BLOCKDSP_LIBRARY=LIBRARY))
    assert Path(result["module"]).is_relative_to(root / "venv")
    assert result["version"] == project_version()
    assert result["license"] == "MIT"
    assert "License :: OSI Approved :: MIT License" in result["classifiers"]
    assert result["loop"] and Path(result["loop"]).is_relative_to(root)
    assert abs(result["settled"] - 1.0) < 1e-3


# (how the library is named, what the module loads)
WAYS = [
    ("BLOCKDSP_LIBRARY", lambda: {"BLOCKDSP_LIBRARY": LIBRARY}, LIBRARY),
    ("the system's loader",
     lambda: {"LD_LIBRARY_PATH": str(Path(LIBRARY).parent)},
     "libblockdsp.so.1"),
]


@pytest.mark.parametrize("way, env, loaded", WAYS, ids=[w[0] for w in WAYS])
def test_finds_the_library(venv, way, env, loaded):
    assert found(report(venv, **env()))["library"] == loaded


# (case, environment, text the error must hold)
MISSING = [
    ("nothing installed", {}, None),
    ("BLOCKDSP_LIBRARY names no file",
     {"BLOCKDSP_LIBRARY": "/nonexistent/libblockdsp.so.1"},
     "/nonexistent/libblockdsp.so.1"),
]


@pytest.mark.parametrize("case, env, named", MISSING,
                         ids=[m[0] for m in MISSING])
def test_without_a_library_the_error_names_both_ways(venv, case, env, named):
    if not env and installed_system_wide():
        pytest.skip("a libblockdsp.so.1 is installed on this system")
    run = report(venv, **env)
    assert run.returncode != 0
    assert "ImportError" in run.stderr
    assert "BLOCKDSP_LIBRARY" in run.stderr
    assert "libblockdsp.so.1" in run.stderr
    assert "install" in run.stderr.lower()
    if named:
        assert named in run.stderr
