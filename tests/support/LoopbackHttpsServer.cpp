/*
 * Runs a local HTTPS server for tests on a free loopback port. The constructor makes a fresh
 * certificate authority and a localhost certificate signed by it, writes the authority to ca.pem
 * in the given folder and starts an accept thread. Each connection is served on its own thread,
 * which records the request target and then answers with the reply set by setReply, stalls, or
 * announces more body than it sends. The targets and the reply are shared under one mutex, and a
 * condition variable wakes both waitForRequests and connections held until enough requests arrive.
 * The destructor stops the loop, joins every thread and frees the TLS context.
 */
#include "support/LoopbackHttpsServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace nettest {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// A failed setup step throws with the step named, so the test stops at construction.
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("loopback server: ") + what);
}

Key makeKey()
{
    // Each call makes a fresh P-256 elliptic-curve key.
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    check(key != nullptr, "key generation");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "certificate extension");
    // X509_add_ext stores its own copy, so the local extension is freed right after.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Valid from an hour ago for a day: the test's clock may be set anywhere, but
// the TLS libraries read the system's.
Certificate makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial)
{
    Certificate certificate(X509_new(), X509_free);
    X509* c = certificate.get();
    // The value 2 means an X.509 version 3 certificate, which extensions need.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // Without an issuer the certificate is self-signed: its issuer name is its own subject, and it
    // is signed with its own key.
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : c;
    if (!issuer) {
        // The authority is marked as a CA, while the server certificate may not issue others and
        // is limited to server authentication.
        addExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(c, signer, NID_ext_key_usage, "serverAuth");
        // Only the name: a request to the address itself fails the host check.
        addExtension(c, signer, NID_subject_alt_name, "DNS:localhost");
    }
    // X509_sign returns the signature's size, so only a positive value means success.
    check(X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "certificate signature");
    return certificate;
}

bool readRequestHead(SSL* ssl, std::string& head)
{
    char buffer[1024];
    // Reading stops once the blank line ending the headers has arrived.
    while (head.find("\r\n\r\n") == std::string::npos) {
        const int read = SSL_read(ssl, buffer, sizeof buffer);
        if (read <= 0)
            return false;
        head.append(buffer, static_cast<size_t>(read));
        // A head over 64 KiB without a blank line ends the read, so the buffer cannot grow without
        // bound.
        if (head.size() > 64 * 1024)
            return false;
    }
    return true;
}

void writeAll(SSL* ssl, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const int written = SSL_write(ssl, data.data() + sent, static_cast<int>(data.size() - sent));
        // A failed write ends the reply quietly; with SIGPIPE blocked, a closed client shows up
        // here as an error.
        if (written <= 0)
            return;
        sent += static_cast<size_t>(written);
    }
}

// True while the client keeps the connection open; what it sends meanwhile
// (its closing alert) is read and dropped.
bool clientConnected(int socket)
{
    pollfd entry{socket, POLLIN, 0};
    // No data within 50 ms counts as still connected, and the wait keeps the stall loop from
    // spinning.
    if (poll(&entry, 1, 50) <= 0)
        return true;
    char buffer[256];
    const ssize_t read = recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
    // recv returning 0 means the client closed, while data or would-block means the connection is
    // still open.
    return read > 0 || (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

} // namespace

LoopbackHttpsServer::LoopbackHttpsServer(const std::filesystem::path& folder)
{
    // A name of its own: a client that trusts another test's authority finds
    // no issuer for this server rather than the wrong one.
    static std::atomic<int> servers{0};
    // The process id and a counter keep names apart across processes and across servers in one
    // process: the third server in process 4242 ends in 4242-3.
    const std::string authorityName =
        "Glimmerdrome Test Authority " + std::to_string(getpid()) + "-" + std::to_string(++servers);
    Key authorityKey = makeKey();
    Certificate authority = makeCertificate(authorityKey.get(), authorityName.c_str(), nullptr, nullptr, 1);
    Key serverKey = makeKey();
    Certificate server = makeCertificate(serverKey.get(), "localhost", authority.get(), authorityKey.get(), 2);

    std::filesystem::create_directories(folder);
    caFile_ = folder / "ca.pem";
    FILE* file = std::fopen(caFile_.c_str(), "w");
    check(file != nullptr, "writing the authority");
    PEM_write_X509(file, authority.get());
    std::fclose(file);

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    check(context != nullptr, "TLS context");
    context_ = context;
    check(SSL_CTX_use_certificate(context, server.get()) == 1, "server certificate");
    check(SSL_CTX_use_PrivateKey(context, serverKey.get()) == 1, "server key");

    // The port is left at 0, so the system picks a free one, which getsockname then reads back.
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    check(listener_ >= 0, "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    check(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    check(listen(listener_, 16) == 0, "listen");
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last, after context_ and port_ are set.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer()
{
    // Setting stopping_ and notifying releases connections that wait for answerTogether; closing
    // the listener ends further accepts.
    stopping_ = true;
    arrived_.notify_all();
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    // The accept thread is joined first, so no connection thread is added while connections_ is
    // walked.
    acceptThread_.join();
    for (std::thread& connection : connections_)
        connection.join();
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

void LoopbackHttpsServer::setReply(const ServerReply& reply)
{
    std::lock_guard lock(mutex_);
    reply_ = reply;
}

std::string LoopbackHttpsServer::endpoint() const
{
    return "https://localhost:" + std::to_string(port_);
}

std::vector<std::string> LoopbackHttpsServer::requestTargets() const
{
    std::lock_guard lock(mutex_);
    return targets_;
}

bool LoopbackHttpsServer::waitForRequests(size_t count, std::chrono::seconds limit) const
{
    std::unique_lock lock(mutex_);
    // Returns false when fewer than count requests have arrived within the limit.
    return arrived_.wait_for(lock, limit, [&] { return targets_.size() >= count; });
}

void LoopbackHttpsServer::acceptLoop()
{
    while (!stopping_) {
        pollfd entry{listener_, POLLIN, 0};
        // A 50 ms poll lets the loop notice stopping_ instead of blocking in accept.
        if (poll(&entry, 1, 50) <= 0)
            continue;
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, client] { serve(client); });
    }
}

void LoopbackHttpsServer::serve(int socket)
{
    // A client that gives up (a failed certificate check, a time-out, an
    // answer over its limit) leaves a closed socket: a write to it must fail
    // here, not end the test process with SIGPIPE.
    sigset_t pipe;
    // SIGPIPE is blocked for this thread only, which is where the writes to this socket happen.
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    SSL_set_fd(ssl, socket);
    std::string head;
    if (SSL_accept(ssl) == 1 && readRequestHead(ssl, head)) {
        // "GET <target> HTTP/1.1"
        const size_t start = head.find(' ') + 1;
        const std::string target = head.substr(start, head.find(' ', start) - start);
        ServerReply reply;
        {
            std::unique_lock lock(mutex_);
            targets_.push_back(target);
            // The reply is copied under the lock, so a later setReply does not change a connection
            // already being answered.
            reply = reply_;
            arrived_.notify_all();
            // The wait lasts until answerTogether requests have arrived, the server stops or 30 s
            // pass; a value no larger than the current count answers at once.
            arrived_.wait_for(lock, std::chrono::seconds(30),
                [&] { return stopping_ || targets_.size() >= reply.answerTogether; });
        }
        if (reply.stall) {
            // A stalled reply sends nothing and holds the connection until the client leaves or
            // the server stops.
            while (!stopping_ && clientConnected(socket)) {
            }
        } else {
            // closeEarly announces 1000 bytes more than it sends: a body of 5 bytes is announced
            // as 1005, so the client sees the connection end before the body does.
            const size_t announced = reply.closeEarly ? reply.body.size() + 1000 : reply.body.size();
            writeAll(ssl, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(announced)
                    + "\r\nConnection: close\r\n\r\n" + reply.body);
            SSL_shutdown(ssl);
        }
    }
    SSL_free(ssl);
    close(socket);
}

uint16_t closedLoopbackPort()
{
    // Binding to port 0 takes a free port, and closing the probe leaves that port with no
    // listener, for tests of a refused connection.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

} // namespace nettest
