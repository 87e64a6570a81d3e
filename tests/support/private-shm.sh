#!/bin/sh
# Runs a command with a /dev/shm of its own where the system allows it (root,
# or user namespaces): JACK keeps its server registry, sockets and semaphores
# there, so a test server neither meets other servers on the machine nor
# finds the registry's eight server slots taken by ones that died unclean.
if unshare --mount --propagation private true 2>/dev/null; then
  exec unshare --mount --propagation private sh -c \
    'mount -t tmpfs -o mode=1777,size=256m tmpfs /dev/shm && exec "$@"' sh "$@"
fi
exec "$@"
