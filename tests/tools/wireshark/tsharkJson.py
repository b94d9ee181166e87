"""tshark with the project's dissectors, its JSON read back as fields."""
import json
import os
import subprocess


def dissect(tshark, lua_dir, path, home, *options):
    """Returns (packets, problems): each packet's fields (name to list of
    values, nested trees flattened) and what went wrong (Lua errors, tshark's
    own failure). home keeps the user's profile and plugins out."""
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home)
    cmd = [tshark, "-n", "-X", "lua_script:" + os.path.join(lua_dir, "harlowen.lua"),
           "-X", "lua_script:" + os.path.join(lua_dir, "sorvanta.lua"), "-r", path, *options,
           "-T", "json", "--no-duplicate-keys"]
    run = subprocess.run(cmd, capture_output=True, env=env, timeout=60)
    where = " ".join([os.path.basename(path), *options])
    problems = []
    errors = [line for line in run.stderr.decode(errors="replace").splitlines() if "lua" in line.lower()]
    if run.returncode != 0 or errors:
        problems.append("%s: tshark said %s" % (where, errors or run.returncode))
    # A Lua error while dissecting shows in the tree, not on stderr.
    if b"_ws.lua.error" in run.stdout:
        problems.append("%s: a Lua error in the tree" % where)
    packets = []
    for p in json.loads(run.stdout) if run.stdout else []:
        fields = {}

        def walk(node):
            for key, value in node.items():
                for v in value if isinstance(value, list) else [value]:
                    if isinstance(v, dict):
                        fields.setdefault(key, [])
                        walk(v)
                    else:
                        fields.setdefault(key, []).append(v)

        walk(p["_source"]["layers"])
        packets.append(fields)
    return packets, problems
