#!/bin/sh
# Runs a test program in a mount namespace of its own with an empty /dev/shm, so that the JACK
# servers and clients of tests running side by side never meet in shared memory (JACK keeps its
# registry and segments there, under names that do not say which server they belong to). Where
# the machine does not allow it (not root, no mount namespaces) the program runs as it is, and the
# tests' JACK servers take turns through a lock file instead.
if [ "${QB_PRIVATE_SHM:-}" != 1 ] && [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1 &&
    unshare -m true 2>/dev/null; then
    exec unshare -m sh -c '
        if mount -t tmpfs -o size=1g,mode=1777 qbtest-shm /dev/shm 2>/dev/null; then
            export QB_PRIVATE_SHM=1
        fi
        exec "$@"' sh "$@"
fi
exec "$@"
