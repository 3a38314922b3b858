#!/usr/bin/env bash
# A throw-away ClickHouse cluster of three servers on loopback ports, for the
# archive's tests and benchmark.
#   clickhouse-cluster.sh start DIR   writes the configs into DIR, starts three
#                                      clickhouse-server processes, waits until
#                                      each answers and prints the first
#                                      server's archive address
#                                      (clickhouse://127.0.0.1:PORT/rj)
#   clickhouse-cluster.sh stop DIR    stops them by their process ids (SIGTERM,
#                                      then SIGKILL after 10 s: a busy server
#                                      may ignore SIGTERM for a while) and
#                                      removes DIR
# The servers listen on 127.0.0.1 only. Each knows the cluster as "rj"; the
# archive's schema (rj archive schema --clickhouse) is created by its user.
set -euo pipefail

servers=3
command=${1:-}
dir=${2:-}
[ -n "$command" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 64; }

server_binary() {
    command -v clickhouse-server 2>/dev/null || { [ -x /usr/sbin/clickhouse-server ] && echo /usr/sbin/clickhouse-server; } ||
        { echo "$0: clickhouse-server is not installed (Debian: clickhouse-server)" >&2; exit 2; }
}

# Free TCP ports on the loopback address, as many as asked: bound to port 0
# and released, so the kernel picks them.
free_ports() { # count
    python3 - "$1" <<'PY'
import socket, sys
socks = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
PY
}

write_configs() { # dir, ports...
    local dir=$1; shift
    local ports=("$@") i shards=""
    for ((i = 0; i < servers; i++)); do
        shards+="<shard><replica><host>127.0.0.1</host><port>${ports[$((i * 3 + 1))]}</port></replica></shard>"
    done
    for ((i = 0; i < servers; i++)); do
        local s=$dir/server$i
        mkdir -p "$s/data" "$s/tmp" "$s/user_files" "$s/format_schemas"
        cat >"$s/config.xml" <<XML
<?xml version="1.0"?>
<yandex>
    <logger>
        <level>warning</level>
        <log>$s/server.log</log>
        <errorlog>$s/server.err.log</errorlog>
        <size>100M</size>
        <count>1</count>
    </logger>
    <listen_host>127.0.0.1</listen_host>
    <http_port>${ports[$((i * 3))]}</http_port>
    <tcp_port>${ports[$((i * 3 + 1))]}</tcp_port>
    <interserver_http_port>${ports[$((i * 3 + 2))]}</interserver_http_port>
    <interserver_http_host>127.0.0.1</interserver_http_host>
    <max_connections>256</max_connections>
    <keep_alive_timeout>30</keep_alive_timeout>
    <max_concurrent_queries>64</max_concurrent_queries>
    <uncompressed_cache_size>268435456</uncompressed_cache_size>
    <mark_cache_size>268435456</mark_cache_size>
    <path>$s/data/</path>
    <tmp_path>$s/tmp/</tmp_path>
    <user_files_path>$s/user_files/</user_files_path>
    <format_schema_path>$s/format_schemas/</format_schema_path>
    <users_config>$s/users.xml</users_config>
    <default_profile>default</default_profile>
    <default_database>default</default_database>
    <timezone>UTC</timezone>
    <mlock_executable>false</mlock_executable>
    <remote_servers><rj>$shards</rj></remote_servers>
    <builtin_dictionaries_reload_interval>3600</builtin_dictionaries_reload_interval>
    <max_session_timeout>3600</max_session_timeout>
    <default_session_timeout>60</default_session_timeout>
</yandex>
XML
        cat >"$s/users.xml" <<XML
<?xml version="1.0"?>
<yandex>
    <profiles>
        <default>
            <max_memory_usage>4000000000</max_memory_usage>
            <max_threads>4</max_threads>
            <load_balancing>in_order</load_balancing>
        </default>
    </profiles>
    <users>
        <default>
            <password></password>
            <networks><ip>127.0.0.1</ip></networks>
            <profile>default</profile>
            <quota>default</quota>
        </default>
    </users>
    <quotas><default><interval><duration>3600</duration><queries>0</queries><errors>0</errors>
        <result_rows>0</result_rows><read_rows>0</read_rows><execution_time>0</execution_time>
    </interval></default></quotas>
</yandex>
XML
    done
}

case "$command" in
start)
    binary=$(server_binary)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    read -r -a ports <<<"$(free_ports $((servers * 3)))"
    write_configs "$dir" "${ports[@]}"
    for ((i = 0; i < servers; i++)); do
        "$binary" --config-file="$dir/server$i/config.xml" >"$dir/server$i/stdout.log" 2>&1 &
        echo $! >"$dir/server$i/pid"
        echo "${ports[$((i * 3))]}" >"$dir/server$i/http_port"
    done
    for ((i = 0; i < servers; i++)); do
        port=$(cat "$dir/server$i/http_port")
        for ((try = 0; ; try++)); do
            if [ "$(curl -s --max-time 2 "http://127.0.0.1:$port/ping" || true)" = "Ok." ]; then break; fi
            if ! kill -0 "$(cat "$dir/server$i/pid")" 2>/dev/null || [ $try -ge 300 ]; then
                echo "$0: server $i did not start; its log:" >&2
                tail -20 "$dir/server$i/server.err.log" "$dir/server$i/stdout.log" >&2 || true
                "$0" stop "$dir" || true
                exit 1
            fi
            sleep 0.1
        done
    done
    echo "clickhouse://127.0.0.1:$(cat "$dir/server0/http_port")/rj"
    ;;
stop)
    [ -d "$dir" ] || exit 0
    pids=()
    for pidfile in "$dir"/server*/pid; do
        [ -f "$pidfile" ] && pids+=("$(cat "$pidfile")")
    done
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do
        for ((try = 0; try < 100; try++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    done
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 64
    ;;
esac
