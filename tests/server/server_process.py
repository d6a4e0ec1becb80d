"""One upshot-server process for the scripts that drive a real one (the page's leaderboard tests,
bench/ServerLoad.py): started on a free port, killed as a crash would, started again on the same
port (a page keeps its address), stopped.

    server = ServerProcess(binary, ["--db", path, "--rate-limit", "0"], log=open(log_path, "a"))
    url = server.start()      # the first line the server prints says where it listens
    server.kill()             # SIGKILL: nothing is flushed or answered any more
    server.start()            # the same port again
    server.stop()
"""
import signal
import subprocess
import threading


class ServerStartError(Exception):
    """The server did not say where it listens: its first line (or nothing) is the message."""


class ServerProcess:
    def __init__(self, binary, args, log=None):
        """`args`: the options after `--port`; `log`: a file for the server's standard error
        (left to the caller's when None)."""
        self.binary, self.args, self.log = binary, list(args), log
        self.process = None
        self.port = 0  # 0 until the first start: the system gives a free port

    def start(self):
        """Starts the server (on the port of the last start, if any) and returns its address,
        http://127.0.0.1:PORT/. Raises ServerStartError when it does not start."""
        self.process = subprocess.Popen([self.binary, "--port", str(self.port)] + self.args,
                                        stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.process.stdout.readline()
        if "http://" not in line:
            self.process.kill()
            self.process.wait()
            raise ServerStartError("upshot-server did not start: " + (line.strip() or "no output"))
        self.port = int(line.split("http://")[1].split("/")[0].split(":")[1])
        # The rest of its output goes nowhere, so it never blocks on a full pipe.
        threading.Thread(target=self.process.stdout.read, daemon=True).start()
        return "http://127.0.0.1:%d/" % self.port

    def kill(self):
        """Ends the server at once with SIGKILL, as a crash or a power cut would."""
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()

    def terminate(self):
        """Asks the server to end (SIGTERM) and waits until it has."""
        self.process.terminate()
        self.process.wait()

    def stop(self, timeout=20):
        """Ends the server if it still runs: SIGTERM, then SIGKILL after `timeout` seconds."""
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
