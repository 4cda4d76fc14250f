#!/usr/bin/python3
"""Local servers the internet-address tests download from, on 127.0.0.1.

    url_servers.py http  ROOT            web server over ROOT (paths below)
    url_servers.py https ROOT CERT KEY   the same over TLS
    url_servers.py proxy ORIGIN_PORT USER PASSWORD
                                         forward proxy that wants Basic
                                         Proxy-Authorization and sends every
                                         request, whatever its host, to the
                                         web server on ORIGIN_PORT
    url_servers.py ftp   ROOT USER PASSWORD

Each binds a free port and prints "PORT <n>" on its first line, then serves
until it is killed.

Web paths (NAME is a file of ROOT):
    /files/NAME       with Content-Length and a type from the extension
    /chunked/NAME     chunked, no length
    /short/NAME       announces 1000 bytes more than it sends, then closes
    /status/CODE/NAME answers CODE with the file as the body
    /auth/NAME        wants Basic Authorization alice:wonder
    /redirect/NAME    302 to /files/NAME
    /endless          chunked body that never ends
    /huge/LENGTH      announces LENGTH bytes, sends a little, then waits
    /slow/NAME        announces the file, sends 100 bytes, then waits
    /trickle/NAME     announces the file, then sends 2 bytes a second
    /tohttp/PORT/NAME 302 to http://127.0.0.1:PORT/files/NAME
"""

import base64
import http.server
import os
import socketserver
import ssl
import sys
import time
import urllib.request

TYPES = {".bmp": "image/bmp", ".png": "image/png", ".txt": "text/plain; charset=utf-8"}


def announce(port):
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class Web(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def read(self, name):
        path = os.path.join(self.root, os.path.basename(name))
        with open(path, "rb") as f:
            return f.read()

    def send_body(self, code, body, ctype, length=None):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def send_head(self, ctype, length):
        """A 200 answer's head announcing length bytes, the body left to the caller."""
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(length))
        self.end_headers()

    def chunk(self, data):
        self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))

    def wait_long(self):
        for _ in range(600):
            time.sleep(0.1)

    def do_GET(self):
        self.close_connection = True
        parts = self.path.split("/")
        kind = parts[1] if len(parts) > 1 else ""
        name = parts[-1]
        ctype = TYPES.get(os.path.splitext(name)[1], "application/octet-stream")
        try:
            if kind == "files":
                self.send_body(200, self.read(name), ctype)
            elif kind == "chunked":
                body = self.read(name)
                self.send_response(200)
                self.send_header("Content-Type", ctype)
                self.send_header("Transfer-Encoding", "chunked")
                self.send_header("Connection", "close")
                self.end_headers()
                for i in range(0, len(body), 1000):
                    self.chunk(body[i:i + 1000])
                self.wfile.write(b"0\r\n\r\n")
            elif kind == "short":
                body = self.read(name)
                self.send_body(200, body, ctype, len(body) + 1000)
            elif kind == "status":
                self.send_body(int(parts[2]), self.read(name), ctype)
            elif kind == "auth":
                wanted = "Basic " + base64.b64encode(b"alice:wonder").decode()
                if self.headers.get("Authorization") != wanted or self.headers.get("Proxy-Authorization"):
                    self.send_response(401)
                    self.send_header("WWW-Authenticate", 'Basic realm="pictures"')
                    self.send_header("Content-Length", "0")
                    self.send_header("Connection", "close")
                    self.end_headers()
                else:
                    self.send_body(200, self.read(name), ctype)
            elif kind == "redirect":
                self.send_response(302)
                self.send_header("Location", "/files/" + name)
                self.send_header("Content-Length", "0")
                self.send_header("Connection", "close")
                self.end_headers()
            elif kind == "endless":
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                piece = b"\0" * 65536
                while True:
                    self.chunk(piece)
            elif kind == "huge":
                self.send_head("application/octet-stream", parts[2])
                self.wfile.write(b"BM" + b"\0" * 100)
                self.wfile.flush()
                self.wait_long()
            elif kind == "slow":
                body = self.read(name)
                self.send_head(ctype, len(body))
                self.wfile.write(body[:100])
                self.wfile.flush()
                self.wait_long()
            elif kind == "trickle":
                body = self.read(name)
                self.send_head(ctype, len(body))
                for i in range(len(body)):
                    self.wfile.write(body[i:i + 1])
                    self.wfile.flush()
                    time.sleep(0.5)
            elif kind == "tohttp":
                self.send_response(302)
                self.send_header("Location", "http://127.0.0.1:%s/files/%s" % (parts[2], name))
                self.send_header("Content-Length", "0")
                self.send_header("Connection", "close")
                self.end_headers()
            else:
                self.send_body(404, b"not here", "text/plain")
        except FileNotFoundError:
            self.send_body(404, b"not here", "text/plain")
        except (BrokenPipeError, ConnectionResetError):
            pass


class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    origin_port = 0
    wanted = ""

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.headers.get("Proxy-Authorization") != self.wanted:
            self.send_response(407)
            self.send_header("Proxy-Authenticate", 'Basic realm="proxy"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        # Whatever host the request names, the origin is the local server.
        path = "/" + self.path.split("://", 1)[-1].split("/", 1)[-1]
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.origin_port, path))
        for header in ("Authorization",):
            if self.headers.get(header):
                request.add_header(header, self.headers.get(header))
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        try:
            with opener.open(request, timeout=30) as answer:
                code, body, ctype = answer.status, answer.read(), answer.headers.get("Content-Type", "")
        except urllib.error.HTTPError as error:
            code, body, ctype = error.code, error.read(), "text/plain"
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve_web(root, context=None):
    Web.root = root
    server = Server(("127.0.0.1", 0), Web)
    if context is not None:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    announce(server.server_address[1])
    server.serve_forever()


def main():
    mode = sys.argv[1]
    if mode == "http":
        serve_web(sys.argv[2])
    elif mode == "https":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        serve_web(sys.argv[2], context)
    elif mode == "proxy":
        Proxy.origin_port = int(sys.argv[2])
        Proxy.wanted = "Basic " + base64.b64encode(("%s:%s" % (sys.argv[3], sys.argv[4])).encode()).decode()
        server = Server(("127.0.0.1", 0), Proxy)
        announce(server.server_address[1])
        server.serve_forever()
    elif mode == "ftp":
        import logging
        from pyftpdlib.authorizers import DummyAuthorizer
        from pyftpdlib.handlers import FTPHandler
        from pyftpdlib.servers import FTPServer
        logging.disable(logging.CRITICAL)
        authorizer = DummyAuthorizer()
        authorizer.add_user(sys.argv[3], sys.argv[4], sys.argv[2], perm="elr")
        handler = FTPHandler
        handler.authorizer = authorizer
        handler.auth_failed_timeout = 0
        server = FTPServer(("127.0.0.1", 0), handler)
        announce(server.address[1])
        server.serve_forever()


if __name__ == "__main__":
    main()
