#!/usr/bin/env python3
"""The sweep through a real one-node Slurm cluster that this test starts and stops itself:
munged, slurmctld and slurmd as its children, everything of theirs in a temporary folder,
ports of their own. The experiment's Slurm job arrays run there, and the collected tables
must be byte-identical to those of the same experiment run locally.

Usage: slurm_cluster.py SWEEP_BINARY
(in CI, .ci/run; it needs Debian's slurmctld, slurmd, slurm-client and munge, and root)
"""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

EXPERIMENT = """# 2 settings x 3 seeds, short runs: Slurm starts a wave of tasks about once a second
frames = 3000
seeds = [1, 2, 3]
auto = true
stranger_every = 600

[settings]
MutationFactor = [0.1, 0.5]
"""


def free_ports(count):
    sockets = [socket.socket() for _ in range(count)]
    for s in sockets:
        s.bind(("127.0.0.1", 0))
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


class Cluster:
    def __init__(self, folder):
        self.folder = folder
        self.host = socket.gethostname().split(".")[0]
        self.children = []
        self.env = dict(os.environ, SLURM_CONF=os.path.join(folder, "slurm.conf"),
                        EVOFIELD_SLURM_TEST=folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def start(self, cpus):
        os.chmod(self.folder, 0o755)  # munged refuses a socket folder closed to others
        for d in ("state", "spool", "munge"):
            os.makedirs(self.path(d), exist_ok=True)
        os.chmod(self.path("munge"), 0o755)
        key = self.path("munge/munge.key")
        subprocess.run(["mungekey", "-c", "-k", key], check=True, env=self.env)
        socket_path = self.path("munge/munge.socket")
        self.spawn(["munged", "-F", "-S", socket_path, "--key-file", key,
                    "--pid-file", self.path("munge/munged.pid"),
                    "--log-file", self.path("munge/munged.log"),
                    "--seed-file", self.path("munge/munged.seed")])
        deadline = time.time() + 10
        while not os.path.exists(socket_path) and time.time() < deadline:
            time.sleep(0.05)
        control, node = free_ports(2)
        conf = f"""ClusterName=evofield
SlurmctldHost={self.host}(127.0.0.1)
SlurmUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket={socket_path}
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
SlurmctldPort={control}
SlurmdPort={node}
StateSaveLocation={self.path("state")}
SlurmdSpoolDir={self.path("spool")}
SlurmctldPidFile={self.path("slurmctld.pid")}
SlurmdPidFile={self.path("slurmd.pid")}
SlurmctldLogFile={self.path("slurmctld.log")}
SlurmdLogFile={self.path("slurmd.log")}
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerParameters=batch_sched_delay=0,sched_min_interval=0,sched_interval=1,bf_interval=1
NodeName={self.host} NodeAddr=127.0.0.1 CPUs={cpus} State=UNKNOWN
PartitionName=evofield Nodes={self.host} Default=YES MaxTime=INFINITE State=UP
"""
        with open(self.path("slurm.conf"), "w", encoding="ascii") as f:
            f.write(conf)
        self.spawn(["slurmctld", "-D", "-f", self.path("slurm.conf")])
        self.spawn(["slurmd", "-D", "-f", self.path("slurm.conf"), "-N", self.host])
        deadline = time.time() + 30
        while time.time() < deadline:
            self.alive()
            state = self.query(["sinfo", "-h", "-o", "%T"])
            if state.strip() == "idle":
                return
            time.sleep(0.1)
        raise RuntimeError("the cluster did not come up: " + self.logs())

    def spawn(self, command):
        # No descriptor of the test goes to the daemons; what they say goes to a file.
        with open(self.path(command[0] + ".out"), "wb") as out:
            self.children.append(subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL,
                                                  stdout=out, stderr=out, close_fds=True))

    def alive(self):
        for child in self.children:
            if child.poll() is not None:
                raise RuntimeError(f"{child.args[0]} ended ({child.returncode}): " + self.logs())

    def query(self, command):
        done = subprocess.run(["timeout", "10", *command], env=self.env, capture_output=True,
                              text=True)
        return done.stdout if done.returncode == 0 else ""

    def logs(self):
        text = ""
        for name in ("slurmctld.log", "slurmd.log", "munge/munged.log", "munged.out",
                     "slurmctld.out", "slurmd.out"):
            if os.path.exists(self.path(name)):
                with open(self.path(name), errors="replace") as f:
                    text += f"\n--- {name}\n" + "".join(f.readlines()[-15:])
        return text

    def stop(self):
        self.query(["scancel", "--user", "root"])
        deadline = time.time() + 10
        while time.time() < deadline and self.query(["squeue", "-h"]).strip():
            time.sleep(0.2)
        for name in ("slurmd", "slurmctld", "munged"):
            for child in self.children:
                if child.args[0] == name and child.poll() is None:
                    child.send_signal(signal.SIGTERM)
                    try:
                        child.wait(timeout=10)
                    except subprocess.TimeoutExpired:
                        child.kill()
                        child.wait()
        # Stragglers: processes started by the cluster carry its marker.
        marker = f"EVOFIELD_SLURM_TEST={self.folder}".encode()
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if marker in f.read().split(b"\0") and int(pid) != os.getpid():
                        os.kill(int(pid), signal.SIGKILL)
            except OSError:
                pass


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    sweep = os.path.abspath(sys.argv[1])
    began = time.time()
    folder = tempfile.mkdtemp(prefix="evofield-slurm-")
    os.chmod(folder, 0o755)  # munged checks every folder above its socket
    cluster = Cluster(os.path.join(folder, "cluster"))
    os.makedirs(cluster.folder)
    failure = None
    try:
        exp = os.path.join(folder, "exp.toml")
        with open(exp, "w", encoding="ascii") as f:
            f.write(EXPERIMENT)
        local, through = os.path.join(folder, "local"), os.path.join(folder, "slurm")
        subprocess.run([sweep, "run", exp, "--out", local], check=True)
        subprocess.run([sweep, "collect", exp, "--out", local], check=True)
        cluster.start(cpus=min(4, os.cpu_count() or 1))
        started = time.time()
        submit = subprocess.run([sweep, "slurm", exp, "--out", through], check=True,
                                capture_output=True, text=True).stdout
        # The printed lines are a script for sh: the arrays, then the collect job after them.
        collect_job = subprocess.run(["sh"], input=submit, env=cluster.env, check=True,
                                     capture_output=True, text=True).stdout.strip()
        # sbatch --wait polls slowly; the jobs' states are read instead.
        deadline = time.time() + 120
        states = []
        while time.time() < deadline:
            cluster.alive()
            text = cluster.query(["scontrol", "-o", "show", "job"])
            states = re.findall(r"JobState=(\S+)", text)
            if len(states) == 7 and all(s in ("COMPLETED", "FAILED", "CANCELLED", "TIMEOUT")
                                        for s in states):
                break
            time.sleep(0.2)
        if len(states) != 7 or any(s != "COMPLETED" for s in states):
            raise RuntimeError(f"jobs (6 array tasks, collect {collect_job}): {states}" +
                               cluster.logs())
        ran = time.time() - started
        logs = os.path.join(through, "slurm", "logs")
        if os.path.isdir(logs) and os.listdir(logs):
            raise RuntimeError(f"logs of tasks that said nothing: {os.listdir(logs)}")
        for table in ("generations.csv", "summary.csv"):
            with open(os.path.join(local, table), "rb") as a, \
                    open(os.path.join(through, table), "rb") as b:
                if a.read() != b.read():
                    raise RuntimeError(f"{table} through Slurm differs from the local one")
        print(f"slurm: 6 array tasks and the collect job after them in {ran:.1f} s, collected "
              f"tables identical to the local run; {time.time() - began:.1f} s in all")
    except (RuntimeError, subprocess.CalledProcessError, OSError) as error:
        failure = error
    finally:
        cluster.stop()
        shutil.rmtree(folder, ignore_errors=True)
    if failure is not None:
        print(f"slurm: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
