// Find and highlight: stepping through matches with the engine's find controller, and
// highlighting every match in a chosen colour with a page script, in the page and in its
// frames, including frames of other origins.

#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "browser/control/kwWBPrivate.h"

namespace vz {

namespace {

constexpr int kScriptTimeoutMs = 5000;
constexpr int kFindTimeoutMs = 5000;
// Frames of other origins answer through the page's message queue; a frame that is busy
// (or gone) does not hold up the operation longer than this.
constexpr int kFrameAnswerTimeoutMs = 2000;
// A frame that has not yet said that the script runs in it gets this long to answer
// anyway (it may just be starting); one where no script runs costs this only once.
constexpr int kUnsureFrameTimeoutMs = 250;
constexpr int kPollIntervalMs = 5;
// A whole-word search visits at most this many matches of the bare text.
constexpr guint kMaxWholeWordSteps = 1000;

// The page script. It is an expression, so that an operation can also bring it along
// (for a page that was loaded before the script was injected) and call it in one go.
// In each document it searches the visible text (not that of scripts, styles, hidden
// elements, form fields or other documents), highlights with the CSS Custom Highlight
// API (mark elements where that is missing), and checks the selection for whole words.
// The top document reaches documents of its own origin directly; documents of other
// origins run the same script themselves when the top asks them by postMessage, and
// answer the top the same way.
constexpr const char kFindScript[] = R"JS(
(() => {
    'use strict';
    if (window.__vzFind) {
        return;
    }

    const kPrefix = 'vzfind:';
    const kHighlight = 'vz-find';
    const kMarker = 'data-vz-find';
    // Elements whose text is never shown as page text (or is not ours to touch).
    const kSkipped = new Set(['head', 'title', 'script', 'style', 'noscript', 'template',
        'textarea', 'select', 'option', 'iframe', 'frame', 'frameset', 'object', 'embed']);
    const kWordClass = '[\\p{L}\\p{N}\\p{M}_]';
    const kWordChar = new RegExp('^' + kWordClass + '$', 'u');
    // Stands between the texts of two blocks, so that no match runs from one block into
    // the next; it is neither a word character nor white space.
    const kBlockBreak = '\u0000';

    function escapeForRegExp(text) {
        return text.replace(/[\\^$.*+?()[\]{}|\/]/g, '\\$&');
    }

    // White space in the keyword matches any run of white space, as the page shows it
    // collapsed to one space.
    function keywordPattern(text) {
        return text.split(/\s+/).map(escapeForRegExp).join('\\s+');
    }

    function keywordMatcher(text, wholeWord, matchCase) {
        let source = keywordPattern(text);
        if (wholeWord) {
            source = '(?<!' + kWordClass + ')(?:' + source + ')(?!' + kWordClass + ')';
        }
        return new RegExp(source, matchCase ? 'gu' : 'giu');
    }

    function isVisible(element, win) {
        if (typeof element.checkVisibility === 'function') {
            if (element.checkVisibility()) {
                return true;
            }
        } else if (element.getClientRects().length > 0) {
            return true;
        }
        // An element that only passes its children on has no box of its own.
        return win.getComputedStyle(element).display === 'contents';
    }

    function blockOf(node, win, cache) {
        for (let element = node.parentElement; element; element = element.parentElement) {
            let block = cache.get(element);
            if (block === undefined) {
                const display = win.getComputedStyle(element).display;
                block = !(display.startsWith('inline') || display.startsWith('ruby') ||
                          display === 'contents');
                cache.set(element, block);
            }
            if (block) {
                return element;
            }
        }
        return null;
    }

    // The visible text of a document as one string, with the text node and offset where
    // each piece starts.
    function collectText(doc, win) {
        const segments = [];
        let text = '';
        const root = doc.body || doc.documentElement;
        if (!root) {
            return {text, segments};
        }
        const walker = doc.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
            acceptNode(node) {
                if (node.nodeType === Node.TEXT_NODE) {
                    return NodeFilter.FILTER_ACCEPT;
                }
                if (kSkipped.has(node.localName) || !isVisible(node, win)) {
                    return NodeFilter.FILTER_REJECT;
                }
                return node.localName === 'br' ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
            },
        });
        const blocks = new Map();
        let lastBlock;
        let lineBreak = false;
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            if (node.nodeType !== Node.TEXT_NODE) {
                lineBreak = true;
                continue;
            }
            const data = node.data;
            if (!data) {
                continue;
            }
            const block = blockOf(node, win, blocks);
            if (segments.length && (lineBreak || block !== lastBlock)) {
                text += kBlockBreak;
            }
            lineBreak = false;
            lastBlock = block;
            segments.push({node, start: text.length, end: text.length + data.length});
            text += data;
        }
        return {text, segments};
    }

    // The segment holding a position: for a start, the one it begins in; for an end,
    // the one it finishes in.
    function segmentIndex(segments, position, isEnd) {
        let low = 0;
        let high = segments.length - 1;
        while (low < high) {
            const middle = (low + high + 1) >> 1;
            const start = segments[middle].start;
            if (start < position || (!isEnd && start === position)) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        return low;
    }

    function findMatches(content, matcher) {
        const matches = [];
        matcher.lastIndex = 0;
        for (let m = matcher.exec(content.text); m; m = matcher.exec(content.text)) {
            if (!m[0].length) {
                matcher.lastIndex++;
                continue;
            }
            matches.push([m.index, m.index + m[0].length]);
        }
        return matches;
    }

    function toRange(doc, content, match) {
        const first = content.segments[segmentIndex(content.segments, match[0], false)];
        const last = content.segments[segmentIndex(content.segments, match[1], true)];
        const range = doc.createRange();
        range.setStart(first.node, match[0] - first.start);
        range.setEnd(last.node, match[1] - last.start);
        return range;
    }

    const adoptedSheets = new WeakMap();

    function addHighlightStyle(doc, win, color) {
        const rule = '::highlight(' + kHighlight + '){background-color:' + color + ';}';
        const style = doc.createElement('style');
        style.setAttribute(kMarker, '');
        style.textContent = rule;
        (doc.head || doc.documentElement).appendChild(style);
        if (style.sheet && style.sheet.cssRules.length) {
            return true;
        }
        style.remove();
        // A page whose security policy refuses inline styles still takes a constructed
        // style sheet.
        try {
            const sheet = new win.CSSStyleSheet();
            sheet.replaceSync(rule);
            if (!sheet.cssRules.length) {
                return false;
            }
            doc.adoptedStyleSheets = [...doc.adoptedStyleSheets, sheet];
            adoptedSheets.set(doc, sheet);
            return true;
        } catch (e) {
            return false;
        }
    }

    // Without the highlight registry, each piece of a match is wrapped in a mark element.
    function markMatches(doc, content, matches, color) {
        const pieces = [];
        for (const [start, end] of matches) {
            const segments = content.segments;
            for (let i = segmentIndex(segments, start, false);
                 i < segments.length && segments[i].start < end; ++i) {
                const segment = segments[i];
                pieces.push([segment.node, Math.max(start, segment.start) - segment.start,
                             Math.min(end, segment.end) - segment.start]);
            }
        }
        // From the last piece back, so the offsets of earlier pieces in the same text node
        // stay valid while it is split.
        for (let i = pieces.length - 1; i >= 0; --i) {
            const [node, from, to] = pieces[i];
            if (to < node.length) {
                node.splitText(to);
            }
            const piece = from > 0 ? node.splitText(from) : node;
            const mark = doc.createElement('mark');
            mark.setAttribute(kMarker, '');
            mark.style.backgroundColor = color;
            mark.style.color = 'inherit';
            piece.parentNode.replaceChild(mark, piece);
            mark.appendChild(piece);
        }
    }

    function clearDocument(doc, win) {
        try {
            if (win.CSS && win.CSS.highlights) {
                win.CSS.highlights.delete(kHighlight);
            }
        } catch (e) {
        }
        for (const style of doc.querySelectorAll('style[' + kMarker + ']')) {
            style.remove();
        }
        const sheet = adoptedSheets.get(doc);
        if (sheet) {
            doc.adoptedStyleSheets = doc.adoptedStyleSheets.filter((s) => s !== sheet);
            adoptedSheets.delete(doc);
        }
        for (const mark of doc.querySelectorAll('mark[' + kMarker + ']')) {
            const parent = mark.parentNode;
            while (mark.firstChild) {
                parent.insertBefore(mark.firstChild, mark);
            }
            parent.removeChild(mark);
            parent.normalize();
        }
    }

    function safeColor(win, color) {
        try {
            if (color && win.CSS.supports('background-color', color)) {
                return color;
            }
        } catch (e) {
        }
        return 'yellow';
    }

    function highlightDocument(doc, win, args, isMain) {
        clearDocument(doc, win);
        if (!args.text || (!isMain && !args.allFrames)) {
            return {};
        }
        const content = collectText(doc, win);
        const matches =
            findMatches(content, keywordMatcher(args.text, args.wholeWord, args.matchCase));
        if (!matches.length) {
            return {};
        }
        const color = safeColor(win, args.color);
        if (win.CSS && win.CSS.highlights && typeof win.Highlight === 'function' &&
            addHighlightStyle(doc, win, color)) {
            const highlight = new win.Highlight();
            for (const match of matches) {
                highlight.add(toRange(doc, content, match));
            }
            win.CSS.highlights.set(kHighlight, highlight);
        } else {
            markMatches(doc, content, matches, color);
        }
        return {count: matches.length};
    }

    function countDocument(doc, win, args) {
        if (!args.text) {
            return {};
        }
        const matcher = keywordMatcher(args.text, args.wholeWord, args.matchCase);
        return {count: findMatches(collectText(doc, win), matcher).length};
    }

    function characterBefore(text, index) {
        if (index <= 0) {
            return '';
        }
        const code = text.charCodeAt(index - 1);
        return code >= 0xdc00 && code <= 0xdfff && index >= 2 ? text.slice(index - 2, index)
                                                                : text[index - 1];
    }

    function characterAfter(text, index) {
        return index < text.length ? String.fromCodePoint(text.codePointAt(index)) : '';
    }

    function textOffset(doc, content, container, offset) {
        if (container.nodeType === Node.TEXT_NODE) {
            const segment = content.segments.find((s) => s.node === container);
            if (segment) {
                return segment.start + offset;
            }
        }
        const point = doc.createRange();
        point.setStart(container, offset);
        const segment = content.segments.find((s) => point.comparePoint(s.node, 0) >= 0);
        return segment ? segment.start : content.text.length;
    }

    // Whether the document holds a selection, and whether that selection is a whole word
    // (its neighbours in the text are no word characters).
    function selectionDocument(doc, win) {
        const selection = win.getSelection();
        if (!selection || !selection.rangeCount || selection.isCollapsed) {
            return {};
        }
        const range = selection.getRangeAt(0);
        const content = collectText(doc, win);
        const start = textOffset(doc, content, range.startContainer, range.startOffset);
        const end = textOffset(doc, content, range.endContainer, range.endOffset);
        const whole = !kWordChar.test(characterBefore(content.text, start)) &&
                      !kWordChar.test(characterAfter(content.text, end));
        return {selected: 1, whole: whole ? 1 : 0};
    }

    const operations = {
        highlight: highlightDocument,
        clear: (doc, win) => (clearDocument(doc, win), {}),
        count: countDocument,
        selection: selectionDocument,
    };

    function addResult(total, part) {
        for (const key of ['count', 'selected', 'whole']) {
            total[key] += part[key] | 0;
        }
    }

    function emptyResult() {
        return {count: 0, selected: 0, whole: 0};
    }

    function send(target, message) {
        try {
            target.postMessage(kPrefix + JSON.stringify(message), '*');
        } catch (e) {
        }
    }

    // Frames of another origin (in the whole frame tree) whose copy of this script has
    // said that it runs: they are asked and waited for. A frame says so when this script
    // starts in it and whenever the top asks, and takes it back when its document goes
    // away. A frame that has not said so yet may be about to (its message still on the
    // way): it is asked too, but waited for only briefly, and once it has let that pass
    // without answering it counts as silent (a frame where no script runs) until it
    // speaks.
    const answeringFrames = new WeakSet();
    const silentFrames = new WeakSet();

    function hearFrom(frame) {
        answeringFrames.add(frame);
        silentFrames.delete(frame);
    }

    // Runs an operation on the document of win and those of all its frames. Documents of
    // the top's origin are reached directly; the others run it in their own copy of this
    // script when asked, and answer the top.
    function runInTree(win, op, args, isMain, ask, state) {
        let doc = null;
        try {
            doc = win.document;
        } catch (e) {
        }
        if (doc) {
            try {
                addResult(state.result, operations[op](doc, win, args, isMain));
            } catch (e) {
            }
        } else if (answeringFrames.has(win)) {
            ask(win);
            state.expected.add(win);
        } else if (!silentFrames.has(win)) {
            ask(win);
            state.unsure.add(win);
        }
        forEachChild(win, (child) => runInTree(child, op, args, false, ask, state));
    }

    function forEachChild(win, visit) {
        let frameCount = 0;
        try {
            frameCount = win.length;
        } catch (e) {
        }
        for (let i = 0; i < frameCount; ++i) {
            visit(win[i]);
        }
    }

    function forEachFrame(win, visit) {
        forEachChild(win, (child) => {
            visit(child);
            forEachFrame(child, visit);
        });
    }

    function randomToken() {
        const words = new Uint32Array(4);
        crypto.getRandomValues(words);
        return Array.from(words, (w) => w.toString(36)).join('');
    }

    const requests = new Map();
    let lastRequest = 0;

    function answer(id, state, last) {
        if (last) {
            for (const frame of state.unsure) {
                silentFrames.add(frame);
            }
        }
        if (last || (!state.expected.size && !state.unsure.size)) {
            requests.delete(id);
        }
        const r = state.result;
        return [id, state.expected.size, state.unsure.size, r.count, r.selected, r.whole];
    }

    // Starts an operation in the top document; the answer is [request id, frames still
    // to answer, frames that might answer, count, selected, whole].
    function start(op, args) {
        const id = ++lastRequest;
        const token = randomToken();
        const state = {token, expected: new Set(), unsure: new Set(), result: emptyResult()};
        const request = {op, args, id, token};
        runInTree(window, op, args, true, (frame) => send(frame, request), state);
        requests.set(id, state);
        return answer(id, state, false);
    }

    // The state of a started operation; with last set it is forgotten even when frames
    // have not answered yet.
    function poll(id, last) {
        const state = requests.get(id);
        return state ? answer(id, state, last) : [id, 0, 0, 0, 0, 0];
    }

    function onTopMessage(message, source) {
        if (message.hello) {
            hearFrom(source);
        } else if (message.bye) {
            answeringFrames.delete(source);
        } else if (message.reply) {
            hearFrom(source);
            const state = requests.get(message.id);
            if (state && message.token === state.token && message.result &&
                (state.expected.delete(source) || state.unsure.delete(source))) {
                addResult(state.result, message.result);
            }
        }
    }

    function onFrameMessage(message) {
        if (message.ping) {
            send(window.top, {hello: true});
        } else if (operations.hasOwnProperty(message.op)) {
            let result = {};
            try {
                result = operations[message.op](document, window, message.args || {}, false);
            } catch (e) {
            }
            send(window.top, {reply: true, id: message.id, token: message.token, result});
        }
    }

    window.addEventListener('message', (event) => {
        const data = event.data;
        if (typeof data !== 'string' || !data.startsWith(kPrefix)) {
            return;
        }
        let message;
        try {
            message = JSON.parse(data.slice(kPrefix.length));
        } catch (e) {
            return;
        }
        if (!message || typeof message !== 'object') {
            return;
        }
        if (window === window.top) {
            onTopMessage(message, event.source);
        } else if (event.source === window.top) {
            // Only the top asks; messages from elsewhere in the tree are not ours to obey.
            onFrameMessage(message);
        } else if (event.source === window && message.ready) {
            // The frame's scripts may run but its event listeners not (a sandboxed frame
            // without scripts): only a frame that heard this message can answer requests.
            send(window.top, {hello: true});
        }
    });

    if (window === window.top) {
        forEachFrame(window, (frame) => send(frame, {ping: true}));
    } else {
        send(window, {ready: true});
        window.addEventListener('pagehide', () => send(window.top, {bye: true}));
    }

    Object.defineProperty(window, '__vzFind', {value: {start, poll}});
})()
)JS";

struct GFree {
    void operator()(gchar* p) const { g_free(p); }
};

// The text as a JSON string literal. Invalid UTF-8 is replaced, so the script always
// parses.
std::string JsonString(const std::string& text) {
    std::unique_ptr<gchar, GFree> valid(
        g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
    std::string out = "\"";
    for (const gchar* p = valid.get(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x2028 || c == 0x2029) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
        }
    }
    return out + "\"";
}

// A colour goes into a style rule as it is; only the characters of colour names and
// colour functions are let through, so it cannot end the rule and add one of its own.
std::string SafeColor(const std::string& color) {
    const bool safe = !color.empty() && std::all_of(color.begin(), color.end(), [](char c) {
        return g_ascii_isalnum(c) || std::string_view("#(),.% ").find(c) != std::string_view::npos;
    });
    return safe ? color : "yellow";
}

std::string FindArgs(const std::string& text, bool wholeWord, bool matchCase,
                     const std::string& color = {}, bool allFrames = true) {
    auto flag = [](bool on) { return on ? "true" : "false"; };
    return std::string("{\"text\":") + JsonString(text) + ",\"wholeWord\":" + flag(wholeWord) +
           ",\"matchCase\":" + flag(matchCase) + ",\"color\":" + JsonString(color) +
           ",\"allFrames\":" + flag(allFrames) + "}";
}

// Where an operation of the page script stands: its request, the frames that have not
// answered yet, and the sums over the documents that have.
struct Progress {
    long request = 0;
    long waiting = 0;   // frames known to run the script
    long unsure = 0;    // frames that may not run it
    long count = 0;     // matches
    long selected = 0;  // documents with a selection
    long whole = 0;     // of those, the ones whose selection is a whole word
};

// The script answers [request, waiting, unsure, count, selected, whole].
std::optional<Progress> ParseProgress(const std::optional<std::string>& json) {
    if (!json) {
        return std::nullopt;
    }
    std::array<long, 6> values{};
    const char* p = json->c_str();
    if (*p++ != '[') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        char* end = nullptr;
        values[i] = std::strtol(p, &end, 10);
        if (end == p || *end != (i + 1 < values.size() ? ',' : ']')) {
            return std::nullopt;
        }
        p = end + 1;
    }
    return Progress{values[0], values[1], values[2], values[3], values[4], values[5]};
}

// Runs an operation of the page script over the page and all its frames, and waits until
// the frames of other origins have answered (or the time for them is up).
std::optional<Progress> RunFindOperation(WebKitWebView* view, const char* operation,
                                         const std::string& args) {
    const std::string start = std::string("(") + FindScript() + ", window.__vzFind.start(\"" +
                              operation + "\", " + args + "))";
    std::optional<Progress> progress =
        ParseProgress(RunScriptSync(view, start, /*isolated=*/true, kScriptTimeoutMs));
    const auto begin = std::chrono::steady_clock::now();
    while (progress && (progress->waiting > 0 || progress->unsure > 0)) {
        const auto elapsed = std::chrono::steady_clock::now() - begin;
        const bool waitMore =
            (progress->waiting > 0 && elapsed < std::chrono::milliseconds(kFrameAnswerTimeoutMs)) ||
            (progress->unsure > 0 && elapsed < std::chrono::milliseconds(kUnsureFrameTimeoutMs));
        if (waitMore) {
            WaitUntil([] { return false; }, kPollIntervalMs);
        }
        // The last poll also tells the script to stop waiting for this request.
        const std::string poll = "window.__vzFind.poll(" + std::to_string(progress->request) +
                                 (waitMore ? ", false)" : ", true)");
        std::optional<Progress> next =
            ParseProgress(RunScriptSync(view, poll, /*isolated=*/true, kScriptTimeoutMs));
        if (!next) {
            break;  // the page went away meanwhile: what was counted so far stands
        }
        progress = next;
        if (!waitMore) {
            break;
        }
    }
    return progress;
}

// Asks a view's find controller and waits for its answers. The controller reports by
// signal only, so the handlers live as long as this object.
class FindControllerWaiter {
  public:
    explicit FindControllerWaiter(WebKitFindController* controller)
        : controller_(GObjectPtr<WebKitFindController>::Ref(controller)) {
        handlers_[0] = g_signal_connect(controller, "found-text", G_CALLBACK(OnFound), this);
        handlers_[1] =
            g_signal_connect(controller, "failed-to-find-text", G_CALLBACK(OnFailed), this);
        handlers_[2] = g_signal_connect(controller, "counted-matches", G_CALLBACK(OnCounted), this);
    }
    ~FindControllerWaiter() {
        for (gulong handler : handlers_) {
            g_signal_handler_disconnect(controller_.get(), handler);
        }
    }
    FindControllerWaiter(const FindControllerWaiter&) = delete;
    FindControllerWaiter& operator=(const FindControllerWaiter&) = delete;

    // The number of matches in the page and its frames; it also sets the text and the
    // options that the steps use. G_MAXUINT stands for "more than the limit".
    std::optional<guint> Count(const std::string& text, guint32 options, guint limit) {
        counted_.reset();
        webkit_find_controller_count_matches(controller_.get(), text.c_str(), options, limit);
        WaitUntil([this] { return counted_.has_value(); }, kFindTimeoutMs);
        return counted_;
    }

    // Selects the next match from the selection on, wrapping around at the end, and
    // scrolls it into view. False when there is none.
    bool Step(bool down) {
        found_.reset();
        if (down) {
            webkit_find_controller_search_next(controller_.get());
        } else {
            webkit_find_controller_search_previous(controller_.get());
        }
        WaitUntil([this] { return found_.has_value(); }, kFindTimeoutMs);
        return found_.value_or(false);
    }

  private:
    static void OnFound(WebKitFindController*, guint, gpointer self) {
        static_cast<FindControllerWaiter*>(self)->found_ = true;
    }
    static void OnFailed(WebKitFindController*, gpointer self) {
        static_cast<FindControllerWaiter*>(self)->found_ = false;
    }
    static void OnCounted(WebKitFindController*, guint count, gpointer self) {
        static_cast<FindControllerWaiter*>(self)->counted_ = count;
    }

    GObjectPtr<WebKitFindController> controller_;
    std::array<gulong, 3> handlers_{};
    std::optional<bool> found_;
    std::optional<guint> counted_;
};

}  // namespace

const char* FindScript() {
    return kFindScript;
}

bool kwWB::FindNext(BrowserId id, const std::string& text, bool down, bool wholeWord,
                    bool matchCase) {
    Browser* b = impl_->Find(id);
    if (!b || !b->view || text.empty()) {
        return false;
    }
    // The waits below run the main loop, in which the browser may be removed.
    auto view = GObjectPtr<WebKitWebView>::Ref(b->view);
    auto stillShown = [&] {
        Browser* now = impl_->Find(id);
        return now && now->view == view.get();
    };
    const std::string args = FindArgs(text, wholeWord, matchCase);
    // The find controller knows no whole words: it steps through all matches of the text
    // and the page script tells which one is a whole word. A page without any is known
    // at once, and the steps do not run round the page in vain.
    if (wholeWord) {
        std::optional<Progress> whole = RunFindOperation(view.get(), "count", args);
        if (!whole || whole->count == 0 || !stillShown()) {
            return false;
        }
    }
    guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (!matchCase) {
        options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
    }
    FindControllerWaiter finder(webkit_web_view_get_find_controller(view.get()));
    // Counting, not searching, sets the text: a search would also mark every match in
    // the engine's own colour, over the visitor's highlights.
    std::optional<guint> count = finder.Count(text, options, kMaxWholeWordSteps);
    if (!count || *count == 0 || !stillShown()) {
        return false;
    }
    const guint steps = wholeWord ? std::min(*count, kMaxWholeWordSteps) : 1;
    for (guint step = 0; step < steps; ++step) {
        if (!finder.Step(down) || !stillShown()) {
            return false;
        }
        if (!wholeWord) {
            return true;
        }
        // A match the script cannot see (in a form field, or in a frame where no script
        // runs) cannot be confirmed as a whole word and is passed over.
        std::optional<Progress> selection = RunFindOperation(view.get(), "selection", args);
        if (!stillShown()) {
            return false;
        }
        if (selection && selection->whole > 0) {
            return true;
        }
    }
    return false;
}

long kwWB::HighlightAll(BrowserId id, const std::string& text, bool wholeWord, bool matchCase,
                        const std::string& color, bool allFrames) {
    Browser* b = impl_->Find(id);
    if (!b || !b->view) {
        return 0;
    }
    auto view = GObjectPtr<WebKitWebView>::Ref(b->view);
    std::optional<Progress> result = RunFindOperation(
        view.get(), "highlight", FindArgs(text, wholeWord, matchCase, SafeColor(color), allFrames));
    return result ? result->count : 0;
}

void kwWB::ClearHighlights(BrowserId id) {
    Browser* b = impl_->Find(id);
    if (!b || !b->view) {
        return;
    }
    auto view = GObjectPtr<WebKitWebView>::Ref(b->view);
    RunFindOperation(view.get(), "clear", "{}");
}

}  // namespace vz
