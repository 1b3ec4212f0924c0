#include "platform/httpclient.h"

#include "platform/cookiestore.h"
#include "platform/forms.h"
#include "platform/textfile.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <curl/curl.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// "64 KiB" for whole kibibytes, else the bytes.
QString SizeText(qint64 bytes)
{
    if (bytes > 0 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

void ChopLineEnd(QByteArray& s)
{
    while (!s.isEmpty() && (s.back() == '\r' || s.back() == '\n'))
        s.chop(1);
}

// One multi handle and one easy handle for the client's life, so an open
// connection carries over from one transfer to the next.
struct Handles {
    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    ~Handles()
    {
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
    }
};

struct Job {
    std::shared_ptr<Handles> h;
    QObject* receiver = nullptr;  // on the calling thread; outlives the worker
    std::function<void()> progress;  // posted to the receiver
    std::function<void()> done;
    QSaveFile* file = nullptr;  // replaces the target when committed; owned by Get
    int fd = -1;                // its descriptor
    qint64 maxBytes = -1;
    qint64 flushedTo = 0;  // worker only: the bytes handed to write-back so far
    int stallMs = 60000;
    std::atomic<bool> abort{false};
    std::atomic<bool> progressPosted{false};
    std::atomic<qint64> count{0};
    std::atomic<qint64> length{-1};
    std::atomic<qint64> lastByteMs{0};
    std::atomic<bool> connected{false};  // the request is going out; the connect time-out is over
    qint64 reportedAtMs = 0;  // worker only: when the last report was posted, and its count
    qint64 reportedCount = 0;

    // Written by the worker, read once it has ended.
    QByteArray statusLine;
    int status = 0;
    bool location = false;
    bool failedReply = false;
    bool bodyStarted = false;
    QList<QByteArray> setCookies;
    int writeErr = 0;
    bool tooLarge = false;
    bool succeeded = false;
    bool commitFailed = false;  // the cause is read from the file on the calling thread
    bool aborted = false;
    bool stalled = false;
    CURLcode result = CURLE_OK;
    long osErrno = 0;
    char errbuf[CURL_ERROR_SIZE] = {};

    void post(const std::function<void()>& f) { QMetaObject::invokeMethod(receiver, f, Qt::QueuedConnection); }
};

int OnConnected(void* userdata, char*, char*, int, int)
{
    auto* j = static_cast<Job*>(userdata);
    j->lastByteMs = NowMs();
    j->connected = true;
    return CURL_PREREQFUNC_OK;
}

size_t OnHeader(char* buffer, size_t size, size_t n, void* userdata)
{
    auto* j = static_cast<Job*>(userdata);
    const size_t len = size * n;
    j->lastByteMs = NowMs();
    QByteArray line(buffer, static_cast<qsizetype>(len));
    ChopLineEnd(line);
    if (line.startsWith("HTTP/")) {
        // Every reply (an interim one too) starts a new block of headers.
        j->statusLine = line;
        j->status = line.split(' ').value(1).toInt();
        j->location = false;
    } else if (line.isEmpty()) {
        if (j->status >= 200 && !(j->status < 300 && !j->location)) {
            // Nothing of a failing reply is written; end it here.
            j->failedReply = true;
            return 0;
        }
    } else {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "location")
            j->location = true;
        else if (name == "set-cookie")
            j->setCookies.append(line.mid(colon + 1).trimmed());
    }
    return len;
}

// At most one report waits on the calling thread, and it reads the latest
// count; a few dozen a second are all a display can show.
constexpr qint64 kReportEveryMs = 20;

void ReportProgress(Job* j)
{
    const qint64 now = NowMs();
    if (now - j->reportedAtMs < kReportEveryMs || j->progressPosted || j->count == j->reportedCount)
        return;
    j->reportedAtMs = now;
    j->reportedCount = j->count;
    j->progressPosted = true;
    j->post(j->progress);
}

constexpr qint64 kWriteBackEvery = 8 << 20;

size_t OnBody(char* data, size_t size, size_t n, void* userdata)
{
    auto* j = static_cast<Job*>(userdata);
    const size_t len = size * n;
    j->lastByteMs = NowMs();
    if (!j->bodyStarted) {
        j->bodyStarted = true;
        curl_off_t announced = -1;
        curl_easy_getinfo(j->h->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        j->length = announced;
    }
    if (j->maxBytes >= 0 && std::max<qint64>(j->length, j->count + static_cast<qint64>(len)) > j->maxBytes) {
        j->tooLarge = true;
        return 0;
    }
    // Straight to the descriptor, so a failure keeps its errno for the message.
    size_t done = 0;
    while (done < len) {
        const ssize_t w = ::write(j->fd, data + done, len - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            j->writeErr = errno;
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    j->count += static_cast<qint64>(len);
    // The file reaches the disk before it replaces the old one; writing back
    // each stretch as it fills leaves little for that last wait.
    if (j->count - j->flushedTo >= kWriteBackEvery) {
        ::sync_file_range(j->fd, j->flushedTo, j->count - j->flushedTo, SYNC_FILE_RANGE_WRITE);
        j->flushedTo = j->count;
    }
    ReportProgress(j);
    return len;
}

void RunTransfer(const std::shared_ptr<Job>& j)
{
    CURLM* multi = j->h->multi;
    CURL* easy = j->h->easy;
    curl_multi_add_handle(multi, easy);
    j->lastByteMs = NowMs();
    int running = 1;
    for (;;) {
        if (j->abort) {
            j->aborted = true;
            break;
        }
        curl_multi_perform(multi, &running);
        if (!running)
            break;
        // Until the connection stands, the connect time-out alone applies.
        const qint64 idle = j->connected ? NowMs() - j->lastByteMs : 0;
        if (idle >= j->stallMs) {
            j->stalled = true;
            break;
        }
        const int wait = static_cast<int>(std::clamp<qint64>(j->stallMs - idle, 1, kReportEveryMs));
        curl_multi_poll(multi, nullptr, 0, wait, nullptr);
        // Bytes that came just after a report are shown within a moment.
        ReportProgress(j.get());
    }
    if (!j->aborted && !j->stalled) {
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left))
            if (m->msg == CURLMSG_DONE)
                j->result = m->data.result;
    }
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &j->osErrno);
    curl_multi_remove_handle(multi, easy);

    // Replacing a large file (it reaches the disk first) can take a while;
    // it is done here, off the calling thread.
    j->succeeded = !j->aborted && !j->stalled && !j->failedReply && !j->tooLarge && j->writeErr == 0 &&
                   j->result == CURLE_OK && j->status >= 200 && j->status < 300;
    if (j->succeeded)
        j->commitFailed = !j->file->commit();
    else
        j->file->cancelWriting();
    j->post(j->done);
}

// Opens the replacement of `path`. It is written into an unnamed file in
// the same folder, so a transfer that fails or is killed leaves nothing
// behind, and takes the old file's place (keeping its permissions, through a
// symbolic link) only when committed. Without a write right on the folder
// the transfer fails before it starts: a partial file never replaces a
// whole one.
std::unique_ptr<QSaveFile> OpenReplacement(const QString& path)
{
    auto fail = [&path](int err) {
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, SysErrorMessage(err)));
    };
    const QFileInfo info(path);
    if (info.isDir())
        fail(EISDIR);
    // A read-only file stays protected although the folder would allow a rename.
    if (info.exists() && !MayWrite(path))
        fail(errno);
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly))
        fail(FileDeviceErrno(*file));
    return file;
}
}  // namespace

struct THttpClient::Impl {
    Impl()
    {
        static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        (void)initialised;
        handles = std::make_shared<Handles>();
    }
    QObject receiver;
    std::shared_ptr<Handles> handles;
    std::shared_ptr<Job> job;
    std::thread worker;
    CookieStore cookies;
    qint64 length = -1;
    qint64 delivered = 0;
};

THttpClient::THttpClient() : d(std::make_unique<Impl>()) {}

THttpClient::~THttpClient()
{
    Abort();
    if (d->worker.joinable())
        d->worker.join();
}

qint64 THttpClient::ContentLength() const
{
    return d->job ? d->job->length.load() : d->length;
}

bool THttpClient::Busy() const
{
    return d->job != nullptr;
}

void THttpClient::Abort()
{
    if (d->job) {
        d->job->abort = true;
        curl_multi_wakeup(d->handles->multi);
    }
}

void THttpClient::Get(const QString& url, const QString& fileName, qint64 maxBytes)
{
    if (Application->Terminated())
        throw EHttpAborted(QStringLiteral("Operation aborted"));
    if (d->job)
        throw EHttpError(QStringLiteral("A transfer is already running"));

    const QUrl u(url);
    const QByteArray host = u.host(QUrl::FullyEncoded).toLower().toLatin1();
    QByteArray path = u.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    const bool secure = u.scheme() == QLatin1String("https");

    const QString target = ExpandFileName(fileName);
    const std::unique_ptr<QSaveFile> file = OpenReplacement(target);

    auto job = std::make_shared<Job>();
    job->h = d->handles;
    job->receiver = &d->receiver;
    job->file = file.get();
    job->fd = file->handle();
    job->maxBytes = maxBytes;
    job->stallMs = std::max(1, StallTimeoutMs);
    d->delivered = 0;
    d->length = -1;

    auto deliver = [this, job] {
        const qint64 c = job->count;
        if (c == d->delivered)
            return;
        d->delivered = c;
        if (OnWork)
            Dispatch([this, c] { OnWork(c); });
    };
    QEventLoop loop;
    job->progress = [job, deliver] {
        job->progressPosted = false;
        deliver();
    };
    job->done = [&loop] { loop.quit(); };

    // curl's own Host, Accept and User-Agent are replaced so the headers go
    // out in our order: the leading empty "Host:" switches off curl's Host
    // line (sent first), and ours then goes out where it stands in the list.
    // The cookie comes last.
    curl_slist* headers = nullptr;
    auto add = [&headers](const QString& h) { headers = curl_slist_append(headers, h.toUtf8().constData()); };
    add(QStringLiteral("Host:"));
    add(QStringLiteral("Content-Type: ") + ContentType);
    add(QStringLiteral("Host: ") + u.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded));
    add(QStringLiteral("Accept: ") + Accept);
    add(QStringLiteral("User-Agent: ") + UserAgent);
    const QByteArray cookie = d->cookies.HeaderFor(host, path, secure, QDateTime::currentSecsSinceEpoch());
    if (!cookie.isEmpty())
        headers = curl_slist_append(headers, ("Cookie: " + cookie).constData());

    CURL* e = d->handles->easy;
    curl_easy_reset(e);
    const QByteArray urlBytes = u.toEncoded();
    curl_easy_setopt(e, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_PROXY, "");  // a direct connection, whatever the environment says
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, ConnectTimeoutMs)));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = QFile::encodeName(CaFile);
    if (!CaFile.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, job->errbuf);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, job.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, job.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, job.get());

    d->job = job;
    if (d->worker.joinable())
        d->worker.join();
    d->worker = std::thread([job] { RunTransfer(job); });

    // Quitting the program ends the transfer at once.
    QTimer quitWatch;
    QObject::connect(&quitWatch, &QTimer::timeout, [this] {
        if (Application->Terminated())
            Abort();
    });
    quitWatch.start(20);
    loop.exec();
    quitWatch.stop();
    d->worker.join();
    deliver();
    job->progress = nullptr;  // they hold the job and the loop
    job->done = nullptr;
    d->length = job->length;
    d->job.reset();
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);

    for (const QByteArray& c : job->setCookies)
        d->cookies.Store(c, host, path, QDateTime::currentSecsSinceEpoch());

    const bool ok = job->succeeded;

    if (job->aborted)
        throw EHttpAborted(QStringLiteral("Operation aborted"));
    if (job->stalled)
        throw EHttpError(QStringLiteral("Read timed out: the server sent no data for %1 seconds")
                             .arg(job->stallMs / 1000.0));
    if (job->failedReply)
        throw EHttpProtocolError(QString::fromLatin1(job->statusLine), job->status);
    if (job->tooLarge)
        throw EHttpError(
            QStringLiteral("The reply is larger than %1; the transfer was stopped").arg(SizeText(job->maxBytes)));
    if (job->writeErr != 0)
        throw EInOutError(RuntimeErrorCode(job->writeErr, target));
    if (job->result != CURLE_OK) {
        QString message = QString::fromUtf8(job->errbuf).trimmed();
        if (message.isEmpty())
            message = QString::fromUtf8(curl_easy_strerror(job->result));
        const bool socketFailure = job->result == CURLE_COULDNT_CONNECT || job->result == CURLE_RECV_ERROR ||
                                   job->result == CURLE_SEND_ERROR;
        if (socketFailure && job->osErrno != 0) {
            const QString reason = SysErrorMessage(static_cast<int>(job->osErrno));
            if (!message.contains(reason))
                message += QStringLiteral(" (error %1: %2)").arg(job->osErrno).arg(reason);
        }
        throw EHttpError(message);
    }
    if (!ok)
        throw EHttpError(QStringLiteral("The server sent no reply"));
    if (job->commitFailed)
        throw EInOutError(RuntimeErrorCode(FileDeviceErrno(*file), target));
}
