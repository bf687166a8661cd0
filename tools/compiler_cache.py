"""scripts/test's compiler cache: Debian's ccache, kept outside the clone,
so that a new clone on the same machine (every CI run is one) compiles only
what changed.

The caches live in /var/cache/machinecode-ccache where this user may write
there, else in ~/.cache/machinecode-ccache; MACHINECODE_CCACHE names
another folder. Every tree's compilers are started through ccache by CMake
(CMAKE_<LANG>_COMPILER_LAUNCHER from the environment, which a tree's first
configure takes). Paths under the clone are hashed relative to it and the
working folder not at all, so that a clone in another folder finds the
objects of this one; the debug information of such an object names the
folder it was compiled in, which no test reads (the packaged trees map
their folders away).

The copy that the reproducible check builds in a folder of its own has a
cache of its own, filled only by earlier copies, each in another new
folder: every object of the two builds it compares comes from a compiler
run, and the two runs were in different folders, as the check needs.
"""

import os
from pathlib import Path

LIMIT = "2G"  # each cache; a whole run's objects take about 150 MB, compressed


def folder(env):
    if env.get("MACHINECODE_CCACHE"):
        return Path(env["MACHINECODE_CCACHE"])
    system = Path("/var/cache/machinecode-ccache")
    if os.access(system.parent, os.W_OK) or os.access(system, os.W_OK):
        return system
    home = Path(env.get("XDG_CACHE_HOME") or Path.home() / ".cache")
    return home / "machinecode-ccache"


def _settings(env, cache, base):
    cache.mkdir(parents=True, exist_ok=True)
    return {
        **env,
        "CCACHE_DIR": str(cache),
        "CCACHE_BASEDIR": str(base),
        "CCACHE_NOHASHDIR": "1",
        "CCACHE_MAXSIZE": env.get("CCACHE_MAXSIZE", LIMIT),
        "CMAKE_C_COMPILER_LAUNCHER": "ccache",
        "CMAKE_CXX_COMPILER_LAUNCHER": "ccache",
    }


def clone_environment(env, root):
    """ENV with the cache of the builds in the clone at ROOT."""
    return _settings(env, folder(env) / "clones", root)


def copy_environment(env, copy_folder):
    """ENV with the cache of the copies, for one built under COPY_FOLDER."""
    return _settings(env, folder(env) / "copies", copy_folder)
