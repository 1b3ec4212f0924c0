/*
 * Runs a loopback HTTPS server for tests. The constructor makes a fresh authority and a server
 * certificate signed by it or by a second authority, writes the first authority to ca.pem in a
 * temporary folder, binds a loopback port and starts an accept thread. Each accepted socket gets a
 * thread of its own. That thread either stays silent until shutdown or does a TLS handshake and
 * answers request heads from the path table, recording each head. One mutex guards all state in
 * Impl, and one condition variable wakes held, stalled and silent connections on Release() or at
 * destruction.
 */
#include "tests/support/https_server.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Length of the byte cycle in generated bodies. Pattern and the send chunk in converse share it,
// so a body sent chunk by chunk equals Pattern(size) byte for byte.
constexpr qint64 kPatternPeriod = 251;

// Deleters let unique_ptr free OpenSSL objects on every path, the throws in MakeCert and in the
// constructor included.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* x) const { X509_free(x); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// A fresh P-256 key. It throws rather than return null, so no caller signs with a missing key.
Key NewKey()
{
    Key k(EVP_EC_gen("P-256"));
    if (!k)
        throw std::runtime_error("key generation failed");
    return k;
}

// Builds one extension from its text form in `ctx` and appends it. X509_add_ext stores its own
// copy, so the one built here is freed.
void AddExtension(X509* x, X509V3_CTX* ctx, int nid, const char* value)
{
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    if (!ext)
        throw std::runtime_error("bad certificate extension");
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
}

// An authority when `issuer` is null, else a server certificate for `names`.
Cert MakeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, const char* names)
{
    // A per-process counter plus the process id shifted left by 8. For example, pid 1000's first
    // serial is 1 + 256000 = 256001.
    static std::atomic<long> serial{1};
    Cert x(X509_new());
    // Version value 2 is an X.509 v3 certificate, which the extensions below need.
    X509_set_version(x.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serial++ + (static_cast<long>(::getpid()) << 8));
    // Valid from one hour before now until two days after it.
    X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), 2 * 86400);
    X509_set_pubkey(x.get(), key);
    X509_NAME* name = X509_get_subject_name(x.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                               -1, 0);
    // An authority names itself as issuer; a server certificate names its issuer's subject.
    X509_set_issuer_name(x.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context's issuer is the authority, or the certificate itself when it is one, so
    // authority_key_identifier can find the issuer's key id.
    X509V3_set_ctx(&ctx, issuer ? issuer : x.get(), x.get(), nullptr, nullptr, 0);
    // The subject key id goes in first: for a self-made authority the "keyid:always" lookup below
    // reads it from this same certificate.
    AddExtension(x.get(), &ctx, NID_subject_key_identifier, "hash");
    AddExtension(x.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    // An authority may only sign certificates. A server certificate is marked as no authority and
    // carries the host names that a client checks in subject_alt_name.
    if (!issuer) {
        AddExtension(x.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(x.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(x.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(x.get(), &ctx, NID_key_usage, "critical,digitalSignature");
        AddExtension(x.get(), &ctx, NID_ext_key_usage, "serverAuth");
        AddExtension(x.get(), &ctx, NID_subject_alt_name, names);
    }
    // Signed with the issuer's key when one is given, else with the certificate's own key.
    if (!X509_sign(x.get(), issuerKey ? issuerKey : key, EVP_sha256()))
        throw std::runtime_error("signing failed");
    return x;
}

// Sends `size` bytes in pieces of at most 1 MiB, since SSL_write takes an int length. For example,
// 2.5 MiB goes out as 1 MiB, 1 MiB, then 0.5 MiB. Returns false at the first failed write, such as
// a write to a peer that has hung up.
bool WriteAll(SSL* ssl, const char* data, qint64 size)
{
    while (size > 0) {
        const int chunk = static_cast<int>(std::min<qint64>(size, 1 << 20));
        const int n = SSL_write(ssl, data, chunk);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}
}  // namespace

// Byte i is i mod 251. For example, Pattern(253) ends with the bytes 250, 0, 1.
QByteArray LoopbackHttpsServer::Pattern(qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = static_cast<char>(i % kPatternPeriod);
    return out;
}

struct LoopbackHttpsServer::Impl {
    QTemporaryDir dir;
    QString caFile;
    SSL_CTX* ctx = nullptr;
    int listenFd = -1;
    quint16 port = 0;
    // Self-pipe. The destructor writes one byte to wake[1] so that the accept loop's poll returns.
    int wake[2] = {-1, -1};
    std::thread acceptor;

    // Guards every field below it.
    mutable std::mutex m;
    std::condition_variable cv;
    bool stopping = false;
    bool silent = false;
    // Release() calls not yet used up by a held reply. A release made before any reply waits stays
    // counted for the next one.
    int releases = 0;
    std::function<void(const QByteArray&)> onRequest;
    QMap<QByteArray, TlsReply> replies;
    QList<QList<QByteArray>> requests;
    // Sockets being served right now, so the destructor can shut them down and end blocked reads.
    std::vector<int> open;
    // One thread per accepted connection. Entries are only added while the server lives, and the
    // destructor joins every one.
    std::vector<std::thread> connections;

    // Blocks a connection thread until the destructor sets stopping. Peers meant to go quiet end
    // here.
    void waitForStop()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return stopping; });
    }

    // Polls the listening socket and the wake pipe together. Any event on the pipe ends the loop,
    // and a failed poll or accept is retried.
    void acceptLoop()
    {
        for (;;) {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            // Checked before accepting, so a pending connection cannot delay shutdown.
            if (fds[1].revents)
                return;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // Under the lock, a connection accepted while the destructor runs is closed rather
            // than served. Every fd put in `open` is therefore visible to the destructor's
            // shutdown loop.
            std::lock_guard<std::mutex> lock(m);
            if (stopping) {
                ::close(fd);
                return;
            }
            open.push_back(fd);
            connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd)
    {
        // Read once, as the connection starts, so SetSilent only affects connections made after
        // it.
        bool quiet;
        {
            std::lock_guard<std::mutex> lock(m);
            quiet = silent;
        }
        if (quiet) {
            // Never handshakes: the client's hello goes unanswered until the server stops.
            waitForStop();
        } else {
            SSL* ssl = SSL_new(ctx);
            SSL_set_fd(ssl, fd);
            // close_notify is sent only after an orderly end. A failed handshake or a cut-off
            // reply frees the session without it.
            if (SSL_accept(ssl) == 1 && converse(ssl))
                SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        // The fd leaves `open` under the lock before it is closed, so the destructor never shuts
        // down a number that is already closed.
        std::lock_guard<std::mutex> lock(m);
        std::erase(open, fd);
        ::close(fd);
    }

    // Answers requests until the peer or the reply ends the connection; true
    // for an orderly end.
    bool converse(SSL* ssl)
    {
        QByteArray buf;
        for (;;) {
            qsizetype headEnd;
            // Reads until a blank line ends a head. Bytes after it stay in buf for the next
            // request. A read that ends or fails before a full head counts as the peer's orderly
            // end.
            while ((headEnd = buf.indexOf("\r\n\r\n")) < 0) {
                char tmp[4096];
                const int n = SSL_read(ssl, tmp, sizeof tmp);
                if (n <= 0)
                    return true;
                buf.append(tmp, n);
            }
            const QList<QByteArray> head = buf.left(headEnd).split('\n');
            buf.remove(0, headEnd + 4);
            QList<QByteArray> lines;
            for (QByteArray l : head) {
                if (l.endsWith('\r'))
                    l.chop(1);
                lines.append(l);
            }
            // The second word of the request line. For example, "GET /u?x HTTP/1.1" looks up
            // "/u?x", query included.
            const QByteArray path = lines.value(0).split(' ').value(1);
            TlsReply reply;
            std::function<void(const QByteArray&)> arrived;
            {
                std::lock_guard<std::mutex> lock(m);
                requests.append(lines);
                // Paths without a reply get 404 with the body "not here".
                TlsReply missing;
                missing.statusLine = "HTTP/1.1 404 Not Found";
                missing.body = "not here";
                reply = replies.value(path, missing);
                // The callback is copied under the lock and called outside it, so it may call
                // SetReply or Release, which take the same mutex.
                arrived = onRequest;
            }
            if (arrived)
                arrived(path);
            // Waits for a release or for stop. Each held reply uses up exactly one release.
            if (reply.held) {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [this] { return stopping || releases > 0; });
                if (stopping)
                    return false;
                --releases;
            }
            // The head is recorded but never answered.
            if (reply.peer == TlsReply::Peer::NoReply) {
                waitForStop();
                return false;
            }
            const qint64 size = reply.generatedSize >= 0 ? reply.generatedSize : reply.body.size();
            QByteArray out = reply.statusLine + "\r\n";
            for (const QByteArray& h : reply.headers)
                out += h + "\r\n";
            // With a length the connection stays open for further requests. Without one it is
            // marked to close, and the hang-up ends the body.
            if (reply.announceLength)
                out += "Content-Length: " + QByteArray::number(size) + "\r\n";
            else
                out += "Connection: close\r\n";
            out += "\r\n";
            if (!WriteAll(ssl, out.constData(), out.size()))
                return false;
            // Misbehaving peers send half the announced body. For example, generatedSize 1001
            // announces 1001 bytes and sends 500.
            const bool half = reply.peer != TlsReply::Peer::Normal;
            const qint64 send = half ? size / 2 : size;
            if (reply.generatedSize >= 0) {
                // Whole periods of the pattern, so every chunk starts alike.
                static const QByteArray chunk = Pattern(kPatternPeriod * 4096);
                for (qint64 sent = 0; sent < send;) {
                    const qint64 n = std::min<qint64>(send - sent, chunk.size());
                    if (!WriteAll(ssl, chunk.constData(), n))
                        return false;
                    sent += n;
                }
            } else if (!WriteAll(ssl, reply.body.constData(), send)) {
                return false;
            }
            // Keeps the connection open with the body unfinished until the server stops.
            if (reply.peer == TlsReply::Peer::StallMidBody) {
                waitForStop();
                return false;
            }
            // Returning false skips close_notify, and serve then closes the socket: an abrupt
            // hang-up.
            if (reply.peer == TlsReply::Peer::CloseMidBody)
                return false;
            // Without a length only the hang-up ends the body, so the connection serves this
            // single reply.
            if (!reply.announceLength)
                return true;
        }
    }
};

// Order matters: keys and certificates, then the authority file, the TLS context and the socket.
// The accept thread starts last, once everything it reads is set.
LoopbackHttpsServer::LoopbackHttpsServer(Certificate certificate) : d(std::make_unique<Impl>())
{
    // A client that hangs up mid-body must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);

    Key caKey = NewKey();
    Cert ca = MakeCert(caKey.get(), "Loopback Test Authority", nullptr, nullptr, nullptr);
    // The second authority is always made, but only Untrusted signs with it, and it is never
    // written out.
    Key otherCaKey = NewKey();
    Cert otherCa = MakeCert(otherCaKey.get(), "Loopback Stranger Authority", nullptr, nullptr, nullptr);
    Key key = NewKey();
    const bool untrusted = certificate == Certificate::Untrusted;
    // OtherHost names only other.example, so a client connecting to localhost finds no matching
    // name.
    const char* names =
        certificate == Certificate::OtherHost ? "DNS:other.example" : "DNS:localhost,IP:127.0.0.1";
    Cert cert = MakeCert(key.get(), "localhost", untrusted ? otherCa.get() : ca.get(),
                         untrusted ? otherCaKey.get() : caKey.get(), names);

    // ca.pem lives in a temporary folder that goes away with Impl.
    d->caFile = d->dir.filePath(QStringLiteral("ca.pem"));
    FILE* f = std::fopen(QFile::encodeName(d->caFile).constData(), "w");
    if (!f)
        throw std::runtime_error("cannot write the authority");
    PEM_write_X509(f, ca.get());
    std::fclose(f);

    // The server presents only the leaf certificate. A client completes the chain from the
    // authority in CaFile().
    d->ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(d->ctx, cert.get());
    SSL_CTX_use_PrivateKey(d->ctx, key.get());

    d->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(d->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(d->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(d->listenFd, 64) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof addr;
    ::getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    d->port = ntohs(addr.sin_port);
    if (::pipe2(d->wake, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    d->acceptor = std::thread([this] { d->acceptLoop(); });
}

// Order: set stopping and shut down the open sockets under the lock, wake every waiting thread,
// wake the accept poll through the pipe, then join all threads before closing descriptors and
// freeing the context they use.
LoopbackHttpsServer::~LoopbackHttpsServer()
{
    {
        std::lock_guard<std::mutex> lock(d->m);
        d->stopping = true;
        for (int fd : d->open)
            ::shutdown(fd, SHUT_RDWR);
    }
    d->cv.notify_all();
    const char byte = 0;
    (void)!::write(d->wake[1], &byte, 1);
    d->acceptor.join();
    for (std::thread& t : d->connections)
        t.join();
    ::close(d->listenFd);
    ::close(d->wake[0]);
    ::close(d->wake[1]);
    SSL_CTX_free(d->ctx);
}

quint16 LoopbackHttpsServer::Port() const
{
    return d->port;
}

QString LoopbackHttpsServer::BaseUrl() const
{
    // The host name localhost matches the Good certificate's DNS name.
    return QStringLiteral("https://localhost:%1").arg(d->port);
}

QString LoopbackHttpsServer::CaFile() const
{
    return d->caFile;
}

// Replaces any earlier reply for the same path. Connection threads look the table up at each
// request, so a change applies to later requests.
void LoopbackHttpsServer::SetReply(const QByteArray& path, const TlsReply& reply)
{
    std::lock_guard<std::mutex> lock(d->m);
    d->replies.insert(path, reply);
}

void LoopbackHttpsServer::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(d->m);
    d->silent = silent;
}

void LoopbackHttpsServer::OnRequest(std::function<void(const QByteArray& path)> f)
{
    std::lock_guard<std::mutex> lock(d->m);
    d->onRequest = std::move(f);
}

// One release per call. notify_all wakes every held reply, but only as many as there are releases
// go on.
void LoopbackHttpsServer::Release()
{
    {
        std::lock_guard<std::mutex> lock(d->m);
        ++d->releases;
    }
    d->cv.notify_all();
}

// A copy taken under the lock, so server threads may keep appending while the caller reads it.
QList<QList<QByteArray>> LoopbackHttpsServer::Requests() const
{
    std::lock_guard<std::mutex> lock(d->m);
    return d->requests;
}
