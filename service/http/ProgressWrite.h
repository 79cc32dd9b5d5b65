#pragma once
// Writes a message through its serializer a piece at a time, giving the client the time-out afresh for
// each piece: a slow reader that keeps taking bytes is served to the end, however long the whole reply
// takes, and only one that stops taking them for that long is cut off. Any body a serializer can write
// (a string, a file read in pieces) goes the same way.
#include <chrono>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

namespace service {

enum class WritePart { Whole, HeadOnly };

// False when the connection failed or made no progress for noProgress.
template <class Stream, bool isRequest, class Body, class Fields>
boost::asio::awaitable<bool> writeWithProgress(Stream& stream,
                                               boost::beast::http::serializer<isRequest, Body, Fields>& serializer,
                                               std::chrono::milliseconds noProgress, WritePart part = WritePart::Whole) {
  auto& tcp = boost::beast::get_lowest_layer(stream);
  const auto done = [&] { return part == WritePart::Whole ? serializer.is_done() : serializer.is_header_done(); };
  if (part == WritePart::HeadOnly) serializer.split(true);
  while (!done()) {
    tcp.expires_after(noProgress);
    auto [ec, n] = co_await boost::beast::http::async_write_some(
        stream, serializer, boost::asio::as_tuple(boost::asio::use_awaitable));
    if (ec) co_return false;
  }
  tcp.expires_never();
  co_return true;
}

}  // namespace service
