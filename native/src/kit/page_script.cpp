/*
 * Builds the JavaScript that links the packaged page to the host. The script is one constant text
 * with a placeholder for the API base, which page_script fills in on each call. Inside the page,
 * invoke and kit both end in a POST helper on the ipc scheme, except that save_file's bytes go
 * through the web process module's function when there is one. Events run the other way: listen
 * records a handler and tells the host, and the host's later _deliver call finds the handlers in
 * the same map.
 */
#include "kit/page_script.hpp"

#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

namespace praven::kit {

namespace {

// The early return matters because the bridge property is neither writable nor configurable, so
// defining it a second time would throw. The module's function is kept in a closure variable and
// then deleted from window, so scripts that run later do not find it there. The host sends
// rejections with HTTP status 200, which is why post tests X-Praven-Reply besides r.ok. listen
// adds the handler before it tells the host, so an event sent right after the registration finds
// it; a refused registration takes it out again.
const char* kScript = R"JS((function () {
  'use strict';
  if (window.__PRAVEN_HOST__) return;
  var IPC = 'ipc://localhost/';
  var listeners = new Map();

  function isBytes(v) { return v instanceof ArrayBuffer || ArrayBuffer.isView(v); }
  function asUint8(v) {
    if (v instanceof Uint8Array) return v;
    if (v instanceof ArrayBuffer) return new Uint8Array(v);
    return new Uint8Array(v.buffer, v.byteOffset, v.byteLength);
  }

  // save_file's bytes go by the host's web process module, which writes them straight into the
  // file the host opened for them: one copy, like the host's own write. Without it (or in a frame
  // it does not serve), and for any other command's bytes, they take the ipc scheme's body.
  var saveFile = typeof window.__PRAVEN_SAVE_FILE__ === 'function' ? window.__PRAVEN_SAVE_FILE__ : null;
  try { delete window.__PRAVEN_SAVE_FILE__; } catch (e) {}

  // Answers as the ipc scheme gives them: the JSON answer, or the rejection text.
  function saveByModule(args, bytes) {
    return new Promise(function (resolve, reject) {
      saveFile(JSON.stringify(args === undefined || args === null ? {} : args), asUint8(bytes), resolve, reject);
    }).then(function (answer) {
      return answer === '' ? null : JSON.parse(answer);
    }, function (text) { throw String(text); });
  }

  // A command's bytes travel as the binary body, with the argument object beside it in a header;
  // byte answers come back binary.
  function post(path, args, bytes) {
    var body;
    var headers = { 'Content-Type': 'text/plain;charset=UTF-8' };
    if (isBytes(bytes)) {
      body = bytes;
      headers['Content-Type'] = 'application/octet-stream';
      headers['X-Praven-Args'] = encodeURIComponent(JSON.stringify(args === undefined || args === null ? {} : args));
    } else if (isBytes(args)) {
      body = args;
      headers['Content-Type'] = 'application/octet-stream';
    } else {
      body = JSON.stringify(args === undefined || args === null ? {} : args);
    }
    return fetch(IPC + path, { method: 'POST', body: body, headers: headers })
      .then(function (r) {
        var ct = r.headers.get('Content-Type') || '';
        if (r.ok && r.headers.get('X-Praven-Reply') !== 'rejected') {
          if (ct.indexOf('application/octet-stream') === 0) return r.arrayBuffer();
          return r.text().then(function (t) { return t === '' ? null : JSON.parse(t); });
        }
        return r.text().then(function (t) {
          var msg;
          try { msg = JSON.parse(t); } catch (e) { msg = t; }
          throw (typeof msg === 'string' ? msg : JSON.stringify(msg));
        });
      }, function (e) { throw String(e && e.message ? e.message : e); });
  }

  function invoke(command, args, bytes) {
    if (saveFile && command === 'save_file' && isBytes(bytes)) return saveByModule(args, bytes);
    return post('cmd/' + encodeURIComponent(command), args, bytes);
  }
  function kit(facility, op, args) {
    return post('kit/' + encodeURIComponent(facility) + '/' + encodeURIComponent(op), args);
  }

  // Host -> page events. The host calls _deliver; handlers get {event, payload}.
  function deliver(event, payload) {
    var set = listeners.get(event);
    if (!set) return;
    set.forEach(function (h) {
      try { h({ event: event, payload: payload }); } catch (e) { console.error(e); }
    });
  }
  function listen(event, handler) {
    var set = listeners.get(event);
    if (!set) { set = new Set(); listeners.set(event, set); }
    set.add(handler);
    return kit('event', 'listen', { event: event }).then(function () {
      return function () {
        set.delete(handler);
        if (set.size === 0) {
          listeners.delete(event);
          return kit('event', 'unlisten', { event: event });
        }
      };
    }, function (e) { set.delete(handler); throw e; });
  }

  Object.defineProperty(window, '__PRAVEN_HOST__', {
    value: Object.freeze({
      apiBase: __API_BASE__,
      localFileBase: 'asset://localhost/',
      // How save_file's bytes travel: 'host-file' (written by the web process module into the
      // file the host opened) or 'ipc' (a request body).
      byteRoad: saveFile ? 'host-file' : 'ipc',
      invoke: invoke,
      kit: kit,
      listen: listen,
      _deliver: deliver
    }),
    writable: false, configurable: false, enumerable: false
  });

  // The dialog facility's replacements; the permission set grants neither, so alert shows nothing
  // and confirm's promise rejects.
  window.alert = function (message) {
    kit('dialog', 'message', { message: String(message) }).catch(function () {});
  };
  window.confirm = function (message) {
    return kit('dialog', 'confirm', { message: String(message) });
  };
})();
)JS";

}  // namespace

std::string page_script(const std::string& api_base) {
    std::string s = kScript;
    // Serializing yields a complete script literal, quotes included: a"b becomes "a\"b". The
    // placeholder therefore stands without quotes in the script, and a quote or backslash in the
    // value cannot end the literal early.
    std::string literal = boost::json::serialize(boost::json::string(api_base));
    const std::string mark = "__API_BASE__";
    // Only the first occurrence is replaced, so the mark must not appear earlier in the script,
    // not even in a comment. It must also stay present: otherwise find returns npos and replace
    // throws std::out_of_range.
    s.replace(s.find(mark), mark.size(), literal);
    return s;
}

}  // namespace praven::kit
