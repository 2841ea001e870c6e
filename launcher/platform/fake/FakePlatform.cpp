/*
 * Keeps folders, files, registry keys, environment variables, locks, libraries and child processes
 * in memory, so that code written against Platform can run in tests without the real ones. Paths
 * go through absolutePath and then keyOf, and the upper-cased result is the key into m_nodes,
 * where a folder lists the keys of its children. Set-up methods such as addFile build missing
 * folders through makeNode, while the Platform write methods fail when the parent folder does not
 * exist. Requests to open files, load libraries, start processes or take locks are recorded before
 * their outcome is decided, so failed ones are seen too. Only the list of console handlers is
 * guarded by a mutex; the other state has no locking.
 */
#include "platform/fake/FakePlatform.h"

#include <algorithm>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/ProcessExit.h"

namespace launcher {

namespace {

// Folds ASCII letters only and leaves other bytes alone, so keys do not depend on the locale.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCased(const std::string& text) {
    std::string result = text;
    std::transform(result.begin(), result.end(), result.begin(), upper);
    return result;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Runs of separators and those at either end produce no empty parts: "\a\\b\" gives "a" and "b".
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The first handler that returns true ends the chain, so older ones do not see the event. False
// means that no handler took it, which includes an empty list.
bool runHandlers(const std::vector<Platform::ConsoleControlHandler>& handlers, std::uint32_t eventType) {
    // Windows calls the most recently added handler first.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if ((*it)(eventType)) return true;
    }
    return false;
}

}  // namespace

// ---- Registry ---------------------------------------------------------------

struct FakePlatform::RegistryNode {
    // With isString false the value exists but has another type; queryStringValue then answers as
    // if it were missing.
    struct Value {
        std::string data;
        bool isString = true;
    };
    std::string name;
    std::vector<std::unique_ptr<RegistryNode>> children;  // in creation order
    std::map<std::string, Value> values;                  // by upper-cased name

    // Compares without regard to ASCII case. The search is linear because the children stay in a
    // vector, whose order is what enumerateSubKey indexes.
    RegistryNode* child(const std::string& childName) {
        const std::string key = upperCased(childName);
        for (const auto& node : children) {
            if (upperCased(node->name) == key) return node.get();
        }
        return nullptr;
    }
};

// Refers to a node of the platform's tree instead of copying it, so a key sees values set after it
// was opened. The nodes are held by unique_ptr and keep their address when siblings are added, but
// a key must not be used after the platform is gone.
class FakePlatform::FakeRegistryKey : public Platform::RegistryKey {
public:
    explicit FakeRegistryKey(RegistryNode& node) : m_node(node) {}

    // False means either that the index is past the last child or that the name does not fit, and
    // name is then left unchanged. A four-letter name needs a bufferSize of at least 5.
    bool enumerateSubKey(std::uint32_t index, std::size_t bufferSize, std::string& name) override {
        if (index >= m_node.children.size()) return false;
        const std::string& childName = m_node.children[index]->name;
        // The buffer holds the terminating zero as well.
        if (childName.size() + 1 > bufferSize) return false;
        name = childName;
        return true;
    }

    bool queryStringValue(const std::string& valueName, std::size_t bufferSize, std::string& value) override {
        const auto it = m_node.values.find(upperCased(valueName));
        if (it == m_node.values.end() || !it->second.isString) return false;
        if (it->second.data.size() + 1 > bufferSize) return false;
        value = it->second.data;
        return true;
    }

private:
    RegistryNode& m_node;
};

// ---- Libraries --------------------------------------------------------------

class FakePlatform::FakeLibrary : public Platform::DynamicLibrary {
public:
    // Takes its own copy of the symbols, so registering the path again does not change a library
    // already loaded. The counter is shared, which lets a library that outlives the platform still
    // decrement it.
    FakeLibrary(std::map<std::string, Symbol> symbols, std::shared_ptr<int> loadedCount)
        : m_symbols(std::move(symbols)), m_loadedCount(std::move(loadedCount)) {
        ++*m_loadedCount;
    }
    ~FakeLibrary() override { --*m_loadedCount; }
    // A copy would decrement the counter on destruction without ever having incremented it.
    FakeLibrary(const FakeLibrary&) = delete;
    FakeLibrary& operator=(const FakeLibrary&) = delete;

    // Symbol names are matched exactly, unlike paths and registry names, which are looked up by an
    // upper-cased key.
    Symbol symbol(const std::string& name) override {
        const auto it = m_symbols.find(name);
        return it == m_symbols.end() ? nullptr : it->second;
    }

private:
    std::map<std::string, Symbol> m_symbols;
    std::shared_ptr<int> m_loadedCount;
};

// ---- Construction -----------------------------------------------------------

FakePlatform::FakePlatform()
    : m_registryRoot(std::make_unique<RegistryNode>()), m_otherRegistryRoot(std::make_unique<RegistryNode>()) {
    // The drive root must exist from the start, because the write methods look up the parent
    // folder and would otherwise refuse even "C:\a.txt".
    makeNode("C:", true);
    m_memory.totalPhysicalBytes = 4ull * 1024 * 1024 * 1024;
    m_memory.availablePhysicalBytes = 2ull * 1024 * 1024 * 1024;
}

// Defined here because RegistryNode is complete only in this file, and destroying the unique_ptr
// members needs the complete type.
FakePlatform::~FakePlatform() = default;

// ---- Paths and nodes --------------------------------------------------------

std::string FakePlatform::absolutePath(const std::string& path) const {
    // Gives a drive, then "\" before each component, with no trailing separator, so "C:\" becomes
    // "C:". With the current folder "C:\work", "..\a/.\b" is first joined to "\work\..\a\.\b" and
    // then reduced to "C:\a\b". An empty path stays empty, which callers treat as invalid.
    std::string text = path;
    std::replace(text.begin(), text.end(), '/', '\\');
    if (text.empty()) return std::string();

    std::string drive;
    std::string rest;
    if (text.size() >= 2 && isLetter(text[0]) && text[1] == ':') {
        drive = std::string(1, upper(text[0])) + ":";
        rest = text.substr(2);
        if (rest.empty() || rest[0] != '\\') {
            // "D:name" is relative to the current folder of that drive; only
            // the current drive has one here.
            const std::string base = (upperCased(m_currentFolder.substr(0, 2)) == drive) ? m_currentFolder : drive;
            // With the current folder "C:\work", "C:x" becomes "C:\work\x", while "D:x" becomes
            // "D:\x" because base is then only the drive.
            rest = base.substr(2) + "\\" + rest;
        }
    } else if (text[0] == '\\') {
        drive = m_currentFolder.substr(0, 2);
        rest = text;
    } else {
        drive = m_currentFolder.substr(0, 2);
        rest = m_currentFolder.substr(2) + "\\" + text;
    }

    std::vector<std::string> components;
    for (const std::string& part : splitPath(rest)) {
        if (part == ".") continue;
        if (part == "..") {
            // A ".." at the root is dropped, so a path cannot climb above its drive.
            if (!components.empty()) components.pop_back();
            continue;
        }
        components.push_back(part);
    }
    std::string result = drive;
    for (const std::string& component : components) result += "\\" + component;
    return result;
}

// Expects a path already resolved by absolutePath; two spellings of one file would otherwise get
// different keys.
std::string FakePlatform::keyOf(const std::string& absolute) { return upperCased(absolute); }

// The parent of "C:\a" is "C:", and the parent of "C:" is the empty string. Other methods use that
// empty result to recognise a drive root.
std::string FakePlatform::parentOf(const std::string& absolute) {
    const std::string::size_type last = absolute.rfind('\\');
    return last == std::string::npos ? std::string() : absolute.substr(0, last);
}

std::string FakePlatform::lastComponent(const std::string& absolute) {
    const std::string::size_type last = absolute.rfind('\\');
    return last == std::string::npos ? std::string() : absolute.substr(last + 1);
}

FakePlatform::Node* FakePlatform::findNode(const std::string& path) {
    const std::string absolute = absolutePath(path);
    if (absolute.empty()) return nullptr;
    const auto it = m_nodes.find(keyOf(absolute));
    return it == m_nodes.end() ? nullptr : &it->second;
}

const FakePlatform::Node* FakePlatform::findNode(const std::string& path) const {
    const std::string absolute = absolutePath(path);
    if (absolute.empty()) return nullptr;
    const auto it = m_nodes.find(keyOf(absolute));
    return it == m_nodes.end() ? nullptr : &it->second;
}

// Returns an existing node as it is, even when its kind differs from isFolder, so callers that
// care must check or set the kind themselves. Missing ancestors are created as folders by
// recursion.
FakePlatform::Node& FakePlatform::makeNode(const std::string& absolute, bool isFolder) {
    const std::string key = keyOf(absolute);
    const auto found = m_nodes.find(key);
    if (found != m_nodes.end()) return found->second;
    const std::string parent = parentOf(absolute);
    // Reached only for a key not yet in m_nodes, so a parent does not list the same child twice.
    if (!parent.empty()) makeNode(parent, true).children.push_back(key);
    Node& node = m_nodes[key];
    // A drive root contains no separator, so lastComponent would give an empty name; the root is
    // named by its whole path instead.
    node.name = parent.empty() ? absolute : lastComponent(absolute);
    node.isFolder = isFolder;
    return node;
}

// ---- Test set-up ------------------------------------------------------------

void FakePlatform::removeNode(const std::string& absolute) {
    // Does not descend into children, so it suits files only; replaceFile and removeFile rule out
    // folders first. The parent must exist, because the subscript below would otherwise insert an
    // empty node for it.
    const std::string key = keyOf(absolute);
    const std::string parent = parentOf(absolute);
    if (!parent.empty()) {
        std::vector<std::string>& children = m_nodes[keyOf(parent)].children;
        children.erase(std::remove(children.begin(), children.end(), key), children.end());
    }
    m_nodes.erase(key);
}

// Null covers an empty path, a drive root, and a parent that is missing, is a file or is
// read-only. The methods that create, replace or remove entries use this one test.
FakePlatform::Node* FakePlatform::writableParent(const std::string& absolute) {
    if (absolute.empty() || parentOf(absolute).empty()) return nullptr;
    const auto parent = m_nodes.find(keyOf(parentOf(absolute)));
    if (parent == m_nodes.end() || !parent->second.isFolder || parent->second.readOnly) return nullptr;
    return &parent->second;
}

void FakePlatform::addFile(const std::string& path, const std::string& content) {
    Node& node = makeNode(absolutePath(path), false);
    node.isFolder = false;
    node.content = content;
    // The clock is a counter, not real time: each write through addFile or appendToFile gets a
    // higher value than the one before. Tests that need a particular time call setModified
    // afterwards.
    node.modified = ++m_clock;
}

void FakePlatform::setModified(const std::string& path, std::int64_t modified) {
    if (Node* const node = findNode(path)) node->modified = modified;
}

// Creates the folder if needed. The flag is read by writableParent and concerns entries directly
// inside this folder, not those in deeper folders; addFile ignores it.
void FakePlatform::setFolderReadOnly(const std::string& path, bool readOnly) {
    makeNode(absolutePath(path), true).readOnly = readOnly;
}

std::vector<std::string> FakePlatform::folderNames(const std::string& path) const {
    std::vector<std::string> names;
    const Node* const folder = findNode(path);
    if (folder == nullptr || !folder->isFolder) return names;
    for (const std::string& child : folder->children) names.push_back(m_nodes.at(child).name);
    return names;
}

void FakePlatform::addFolder(const std::string& path) { makeNode(absolutePath(path), true).isFolder = true; }

bool FakePlatform::exists(const std::string& path) const { return findNode(path) != nullptr; }

bool FakePlatform::isFolder(const std::string& path) const {
    const Node* node = findNode(path);
    return node != nullptr && node->isFolder;
}

std::optional<std::string> FakePlatform::fileContent(const std::string& path) const {
    const Node* node = findNode(path);
    if (node == nullptr || node->isFolder) return std::nullopt;
    return node->content;
}

// Does not check that the folder exists, unlike setCurrentDirectory, which fails for anything but
// an existing folder.
void FakePlatform::setCurrentFolder(const std::string& path) { m_currentFolder = absolutePath(path); }

void FakePlatform::setEnvironmentVariable(const std::string& name, const std::string& value) {
    m_environment[upperCased(name)] = value;
}

void FakePlatform::unsetEnvironmentVariable(const std::string& name) { m_environment.erase(upperCased(name)); }

// Each view has its own tree, so a key added to one is not found in the other. With create set,
// missing parts are added in the spelling given and the result is never null, which the setters
// rely on when they dereference it.
FakePlatform::RegistryNode* FakePlatform::findRegistryNode(const std::string& path, bool create,
                                                           RegistryView view) {
    RegistryNode* node = view == RegistryView::OwnWidth ? m_registryRoot.get() : m_otherRegistryRoot.get();
    for (const std::string& part : splitPath(path)) {
        RegistryNode* next = node->child(part);
        if (next == nullptr) {
            if (!create) return nullptr;
            node->children.push_back(std::make_unique<RegistryNode>());
            next = node->children.back().get();
            next->name = part;
        }
        node = next;
    }
    return node;
}

void FakePlatform::addRegistryKey(const std::string& path, RegistryView view) { findRegistryNode(path, true, view); }

void FakePlatform::setRegistryString(const std::string& keyPath, const std::string& valueName,
                                     const std::string& value, RegistryView view) {
    findRegistryNode(keyPath, true, view)->values[upperCased(valueName)] = {value, true};
}

void FakePlatform::setRegistryNonString(const std::string& keyPath, const std::string& valueName) {
    findRegistryNode(keyPath, true)->values[upperCased(valueName)] = {std::string(), false};
}

void FakePlatform::setMemoryStatus(std::uint64_t totalBytes, std::uint64_t availableBytes) {
    m_memory.totalPhysicalBytes = totalBytes;
    m_memory.availablePhysicalBytes = availableBytes;
}

// Makes the name look taken by another instance, so that createInstanceLock answers AlreadyExists
// for it.
void FakePlatform::holdInstanceLock(const std::string& name) { m_heldLocks.insert(name); }

// Registration alone is enough for loadLibrary to succeed; no file has to exist at the path.
void FakePlatform::addLibrary(const std::string& path, std::map<std::string, Symbol> symbols) {
    m_libraries[keyOf(absolutePath(path))] = std::move(symbols);
}

std::size_t FakePlatform::consoleControlHandlerCount() const {
    const std::lock_guard<std::mutex> lock(m_handlerMutex);
    return m_handlers.size();
}

// Blocks until the handlers have finished. An exception thrown by a handler comes out of get() on
// the calling thread.
bool FakePlatform::deliverConsoleEvent(std::uint32_t eventType) { return deliverConsoleEventAsync(eventType).get(); }

std::future<bool> FakePlatform::deliverConsoleEventAsync(std::uint32_t eventType) {
    std::vector<ConsoleControlHandler> handlers;
    {
        const std::lock_guard<std::mutex> lock(m_handlerMutex);
        // The copy lets the handlers run without the mutex, so one of them can call
        // setConsoleControlHandler without a deadlock. A handler removed after this point is still
        // called for this event.
        handlers = m_handlers;
    }
    // Windows runs the handlers on a thread it creates for the event.
    return std::async(std::launch::async, [handlers, eventType] { return runHandlers(handlers, eventType); });
}

// ---- Platform ---------------------------------------------------------------

Platform::InstanceLock FakePlatform::createInstanceLock(const std::string& name) {
    m_lockRequests.push_back(name);
    // A forced result wins over the held names and does not add the name to them.
    if (m_forcedLock) return *m_forcedLock;
    // Lock names are case-sensitive, as Windows kernel object names are.
    if (!m_heldLocks.insert(name).second) return InstanceLock::AlreadyExists;
    return InstanceLock::Acquired;
}

void FakePlatform::showErrorBox(const std::string& caption, const std::string& text) {
    m_errorBoxes.push_back({caption, text});
}

void FakePlatform::exitProcess(int exitCode) {
    // Stored before the throw, so the code stays on the platform after the exception has been
    // caught.
    m_exitCode = exitCode;
    throw ProcessExit{exitCode};
}

std::string FakePlatform::currentDirectory() {
    if (m_currentDirectoryFails) return std::string();
    // A drive root reads "C:\", every other folder without a trailing "\".
    return m_currentFolder.size() == 2 ? m_currentFolder + "\\" : m_currentFolder;
}

bool FakePlatform::setCurrentDirectory(const std::string& path) {
    const std::string absolute = absolutePath(path);
    const auto it = m_nodes.find(keyOf(absolute));
    if (absolute.empty() || it == m_nodes.end() || !it->second.isFolder) return false;
    m_currentFolder = absolute;
    return true;
}

std::vector<Platform::DirectoryEntry> FakePlatform::findFiles(const std::string& pattern) {
    std::vector<DirectoryEntry> entries;
    // A pattern ending in a separator names no entry (the search fails).
    if (pattern.empty() || pattern.back() == '\\' || pattern.back() == '/') return entries;
    const std::string absolute = absolutePath(pattern);
    // Wildcards work in the last component only; the folder part is looked up literally.
    // "C:\data\*.txt" searches the children of "C:\data" with "*.txt" and returns the matches in
    // the order they were created.
    const std::string parent = parentOf(absolute);
    if (parent.empty()) return entries;  // a drive root itself
    const auto folder = m_nodes.find(keyOf(parent));
    if (folder == m_nodes.end() || !folder->second.isFolder) return entries;
    const std::string namePattern = lastComponent(absolute);
    for (const std::string& childKey : folder->second.children) {
        const Node& child = m_nodes.at(childKey);
        if (wildcardMatch(namePattern, child.name)) entries.push_back({child.name, child.isFolder});
    }
    return entries;
}

std::unique_ptr<std::istream> FakePlatform::openTextFile(const std::string& path) {
    m_openedFiles.push_back(path);
    const Node* node = findNode(path);
    if (node == nullptr || node->isFolder) return nullptr;
    // Text mode: a carriage return directly before a line feed is dropped.
    std::string text;
    text.reserve(node->content.size());
    for (std::size_t i = 0; i < node->content.size(); ++i) {
        // Only the carriage return next to the line feed goes, so "a\r\r\n" is read as "a\r\n" and
        // a lone "\r" is kept.
        if (node->content[i] == '\r' && i + 1 < node->content.size() && node->content[i + 1] == '\n') continue;
        text += node->content[i];
    }
    return std::make_unique<std::istringstream>(text);
}

bool FakePlatform::appendToFile(const std::string& path, const std::string& text) {
    const std::string absolute = absolutePath(path);
    if (absolute.empty() || parentOf(absolute).empty()) return false;
    const auto parent = m_nodes.find(keyOf(parentOf(absolute)));
    if (parent == m_nodes.end() || !parent->second.isFolder) return false;
    Node& node = makeNode(absolute, false);
    // makeNode returns whatever already has this name, so a folder must be turned away before text
    // is added to it.
    if (node.isFolder) return false;
    for (const char c : text) {
        // On Windows "a\nb\n" is stored as "a\r\nb\r\n", which openTextFile turns back. fileStatus
        // and openBinaryFile see the stored form, with the longer size.
        if (c == '\n' && windows()) node.content += '\r';
        node.content += c;
    }
    node.modified = ++m_clock;
    return true;
}

bool FakePlatform::fileStatus(const std::string& path, FileStatus& status) {
    const Node* const node = findNode(path);
    if (node == nullptr || node->isFolder) return false;
    status.size = node->content.size();
    status.modified = node->modified;
    return true;
}

std::unique_ptr<std::istream> FakePlatform::openBinaryFile(const std::string& path) {
    m_openedFiles.push_back(path);
    const Node* const node = findNode(path);
    if (node == nullptr || node->isFolder) return nullptr;
    return std::make_unique<std::istringstream>(node->content);
}

bool FakePlatform::writeNewFile(const std::string& path, const std::string& content) {
    const std::string absolute = absolutePath(path);
    // Any entry at the path, file or folder, makes this fail, so nothing is overwritten. With the
    // parent known to exist, addFile has no folders to build.
    if (writableParent(absolute) == nullptr || findNode(absolute) != nullptr) return false;
    addFile(absolute, content);
    return true;
}

bool FakePlatform::createFolder(const std::string& path) {
    const std::string absolute = absolutePath(path);
    // A folder that is already there counts as success, even in a read-only parent; a file of that
    // name is a failure. Only one level is created.
    if (const Node* const node = findNode(absolute)) return node->isFolder;
    if (writableParent(absolute) == nullptr) return false;
    addFolder(absolute);
    return true;
}

bool FakePlatform::replaceFile(const std::string& from, const std::string& to) {
    const std::string source = absolutePath(from);
    const std::string target = absolutePath(to);
    const Node* const moving = findNode(source);
    // The entry leaves one folder and enters another, so both must be writable.
    if (moving == nullptr || moving->isFolder || writableParent(source) == nullptr ||
        writableParent(target) == nullptr) {
        return false;
    }
    if (const Node* const existing = findNode(target)) {
        if (existing->isFolder) return false;
    }
    if (keyOf(source) == keyOf(target)) return true;
    // Copied first because removing the source destroys the node that moving points to. The
    // modification time travels with the content, so m_clock is not advanced.
    const std::string content = moving->content;
    const std::int64_t modified = moving->modified;
    removeNode(source);
    removeNode(target);
    Node& node = makeNode(target, false);
    node.content = content;
    node.modified = modified;
    return true;
}

bool FakePlatform::removeFile(const std::string& path) {
    const std::string absolute = absolutePath(path);
    const Node* const node = findNode(absolute);
    // A file that is not there counts as removed, whatever the state of its folder.
    if (node == nullptr) return true;
    if (node->isFolder || writableParent(absolute) == nullptr) return false;
    removeNode(absolute);
    return true;
}

std::optional<std::string> FakePlatform::environmentVariable(const std::string& name) {
    const auto it = m_environment.find(upperCased(name));
    // An unset variable gives nullopt, which callers can tell from one set to an empty string.
    if (it == m_environment.end()) return std::nullopt;
    return it->second;
}

std::u16string FakePlatform::narrowToUtf16(const std::string& text) {
    // Windows-1252, the ANSI code page of a western Windows.
    static const char16_t kHigh[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::u16string result;
    result.reserve(text.size());
    for (const char c : text) {
        // Plain char may be signed, and a byte such as 0x85 would then be negative and miss the
        // range test below.
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 to 0x9F go through the table and the others keep their value: 0x85 takes
        // kHigh[5], which is 0x2026, while 0xE9 becomes 0x00E9. One byte gives one code unit, so
        // the length is unchanged.
        result += (byte >= 0x80 && byte < 0xA0) ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return result;
}

std::unique_ptr<Platform::RegistryKey> FakePlatform::openLocalMachineKey(const std::string& path,
                                                                        RegistryView view) {
    // Without Windows there is no registry, even if a test has added keys.
    if (!windows()) return nullptr;
    RegistryNode* node = findRegistryNode(path, false, view);
    if (node == nullptr) return nullptr;
    return std::make_unique<FakeRegistryKey>(*node);
}

bool FakePlatform::memoryStatus(MemoryStatus& status) {
    if (m_memoryStatusFails) return false;
    status = m_memory;
    return true;
}

void FakePlatform::setLibraryWidth(const std::string& path, unsigned width) {
    m_libraryWidths[keyOf(absolutePath(path))] = width;
}

void FakePlatform::setLibraryProcessor(const std::string& path, const std::string& processor) {
    m_libraryProcessors[keyOf(absolutePath(path))] = processor;
}

std::string FakePlatform::libraryProcessor(const std::string& path) {
    const auto it = m_libraryProcessors.find(keyOf(absolutePath(path)));
    return it == m_libraryProcessors.end() ? std::string() : it->second;
}

void FakePlatform::setRealPath(const std::string& path, const std::string& target) {
    m_realPaths[keyOf(absolutePath(path))] = target;
}

std::string FakePlatform::realPath(const std::string& path) {
    // A registered link is followed once, and its target must exist or the result is empty; the
    // link path itself needs no node. Any other existing path is returned as it was passed in, not
    // made absolute.
    const auto it = m_realPaths.find(keyOf(absolutePath(path)));
    if (it != m_realPaths.end()) return exists(it->second) ? it->second : std::string();
    return exists(path) ? path : std::string();
}

bool FakePlatform::isRegularFile(const std::string& path) {
    const Node* const node = findNode(path);
    return node != nullptr && !node->isFolder;
}

unsigned FakePlatform::libraryWidth(const std::string& path) {
    // Zero stands for a path whose width was not set, whether or not a file exists there.
    const auto it = m_libraryWidths.find(keyOf(absolutePath(path)));
    return it == m_libraryWidths.end() ? 0 : it->second;
}

std::unique_ptr<Platform::DynamicLibrary> FakePlatform::loadLibrary(const std::string& path) {
    m_libraryLoadRequests.push_back(path);
    const auto it = m_libraries.find(keyOf(absolutePath(path)));
    if (it == m_libraries.end()) {
        // A file that is there but no library the fake knows is a damaged one.
        m_libraryLoadError = exists(path) ? path + ": invalid ELF header" : path + ": No such file or directory";
        return nullptr;
    }
    // Clears the error of an earlier failure, so the text always belongs to the latest load.
    m_libraryLoadError.clear();
    return std::make_unique<FakeLibrary>(it->second, m_loadedLibraries);
}

bool FakePlatform::setConsoleControlHandler(ConsoleControlHandler handler, bool add) {
    const std::lock_guard<std::mutex> lock(m_handlerMutex);
    if (add) {
        // Duplicates are kept: a handler added twice is called twice if it returns false, and
        // needs two removals.
        m_handlers.push_back(handler);
        return true;
    }
    const auto it = std::find(m_handlers.rbegin(), m_handlers.rend(), handler);
    if (it == m_handlers.rend()) return false;
    // Turns the reverse iterator into a forward one for the same element. In the list A, B, A the
    // search finds index 2, and base() of the next reverse position is index 2 as well, so the
    // latest A is removed.
    m_handlers.erase(std::next(it).base());
    return true;
}

// The whole name has to match, ignoring ASCII case; '?' takes exactly one character and '*' any
// number, including none.
bool FakePlatform::wildcardMatch(const std::string& pattern, const std::string& name) {
    // Iterative match with one back-tracking point for the last '*'.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starPattern = std::string::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (starPattern != std::string::npos) {
            // On a mismatch the last '*' takes one more character and matching resumes just after
            // it. For "*.log" and "a.b.log" the first dot matches, "b" against "l" fails, and the
            // retries from index 2 reach the second dot and succeed.
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over after the name has ended is a mismatch unless it was only stars: "a*"
    // matches "a", but "a?" does not.
    return p == pattern.size();
}

// The outcome is fixed at creation: an exit code means the child has already ended, and an empty
// one means it runs until killed.
class FakePlatform::FakeChild final : public ChildProcess {
public:
    FakeChild(std::optional<int> exitCode, std::shared_ptr<int> killed)
        : m_exitCode(exitCode), m_killed(std::move(killed)) {}

    // Returns at once and ignores its first argument, so tests of time limits do not really wait.
    // On false, exitCode is left unchanged.
    bool wait(std::uint32_t, int& exitCode) override {
        if (!m_exitCode) return false;
        exitCode = *m_exitCode;
        return true;
    }
    bool kill() override {
        // Only a child still running is counted and given an exit code, so repeated kills count
        // once and a finished child keeps its own code. After a kill, wait succeeds.
        if (!m_exitCode) {
            m_exitCode = 137;
            ++*m_killed;
        }
        return true;
    }

private:
    std::optional<int> m_exitCode;
    std::shared_ptr<int> m_killed;
};

std::unique_ptr<Platform::ChildProcess> FakePlatform::startProcess(const ProcessRequest& request) {
    m_processRequests.push_back(request);
    if (!m_programHandler || !isRegularFile(request.program)) return nullptr;
    // The test's handler runs here, before startProcess returns, and receives the platform, so it
    // can create the files the program would have written. Its result becomes the exit code of the
    // child.
    return std::make_unique<FakeChild>(m_programHandler(request, *this), m_killedChildren);
}

}  // namespace launcher
