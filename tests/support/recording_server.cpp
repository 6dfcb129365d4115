/*
 * Turns each request the loopback server gets into a Request holding the head, body, method and
 * path. It asks the test's function for an Answer, stores the request under the mutex, and sends
 * the answer with a Content-Length and Connection: close.
 */
#include "recording_server.h"

#include <algorithm>
#include <cctype>

namespace ktest {

namespace {

std::string lower(std::string text)
{
    // Goes through unsigned char, so bytes above 127 are valid input for tolower.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

std::string RecordingServer::Request::Header(const std::string& name) const
{
    const std::string wanted = lower(name) + ":";
    // Head ends before the blank line, so the last header has no CRLF and end is npos: substr then
    // takes the rest and the loop stops. For example, "Content-Type: text" looked up as
    // content-type gives "text".
    for (size_t at = Head.find("\r\n"); at != std::string::npos && at + 2 < Head.size();) {
        const size_t end = Head.find("\r\n", at + 2);
        const std::string line = Head.substr(at + 2, end == std::string::npos ? end : end - at - 2);
        if (lower(line).rfind(wanted, 0) == 0) {
            const size_t value = line.find_first_not_of(' ', wanted.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
        at = end;
    }
    return {};
}

RecordingServer::RecordingServer(Respond respond)
    : respond_(std::move(respond)),
      server_([this](int socket, const std::string& head, const std::atomic<bool>& stopping) {
          serve(socket, head, stopping);
      }),
      front_(server_)
{}

std::vector<RecordingServer::Request> RecordingServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void RecordingServer::serve(int socket, const std::string& head, const std::atomic<bool>& stopping)
{
    Request request;
    const size_t end = head.find("\r\n\r\n");
    request.Head = head.substr(0, end);
    request.Body = LoopbackServer::readBody(socket, head, stopping);
    const size_t space = request.Head.find(' ');
    request.Method = request.Head.substr(0, space);
    // For example, "POST /1/submit-listens HTTP/1.1" gives POST and /1/submit-listens.
    request.Path = request.Head.substr(space + 1, request.Head.find(' ', space + 1) - space - 1);
    const Answer answer = respond_ ? respond_(request) : Answer();
    {
        std::lock_guard lock(mutex_);
        // The request is stored before the reply is sent, so a client that has the answer finds
        // its request in requests().
        requests_.push_back(request);
    }
    LoopbackServer::send(socket, "HTTP/1.1 " + std::to_string(answer.Status) +
                                     " Answer\r\nContent-Type: application/json\r\nContent-Length: " +
                                     std::to_string(answer.Body.size()) + "\r\nConnection: close\r\n\r\n" +
                                     answer.Body);
}

} // namespace ktest
