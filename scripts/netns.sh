# Sourced: netns_enter "$0" "$@" runs the calling script again inside a
# private network namespace in which only loopback is up, so that nothing
# started there can send a packet off this machine; inside, it brings
# loopback up and returns. Refuses to go on when no namespace can be made.
netns_enter() {
    if [ "${HARLOWEN_IN_NETNS:-}" = 1 ]; then
        ip link set lo up
        if ip -o link show | grep -v ': lo:' | grep -q .; then
            echo "$(basename "$1"): the namespace has interfaces besides loopback" >&2
            exit 1
        fi
        return
    fi
    local ns
    # As root a network namespace alone; otherwise inside a user namespace.
    if [ "$(id -u)" -eq 0 ]; then
        ns=(unshare --net)
    else
        ns=(unshare --user --map-root-user --net)
    fi
    if ! "${ns[@]}" true 2>/dev/null; then
        echo "$(basename "$1"): cannot make a private network namespace (${ns[*]})" >&2
        exit 1
    fi
    exec "${ns[@]}" -- env HARLOWEN_IN_NETNS=1 "$@"
}
