/*
 * Turns the client folder into an update area in one pass. After the checks, each client file and
 * the optional launcher executable becomes a Job. Workers digest the jobs in parallel and either
 * keep the previous object or stage a new compressed one, and the results feed the new files.xml.
 * Publisher holds the state these steps share: the previous manifest, the jobs (client files in
 * listing order, then self), the folders it created, progress and summary. run() orders the steps
 * so that staged objects are renamed into place only right before files.xml, and objects no job
 * produces are removed only after it.
 */
#include "publisher.h"

#include "area_manifest.h"
#include "atomic_file.h"
#include "client_folder.h"
#include "file_digest.h"
#include "glob_pattern.h"
#include "manifest_file.h"
#include "object_compressor.h"
#include "parallel_for.h"
#include "publish_checks.h"
#include "signing_key.h"
#include "stale_objects.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

namespace valmora::kitforge {
namespace {

namespace fs = std::filesystem;

// Both names lie directly in the area folder.
const char kManifestName[] = "files.xml";
const char kDownloadScriptName[] = "download.php";

// One object to bring up to date: a client file, or the launcher's executable.
struct Job {
    // What the job reads: the listed client file or the --self executable.
    fs::path source;
    std::string objectPath;  // "/" path relative to the area, ending in ".bz2"
    // Size when the job was planned; it feeds bytesTotal and the manifest's length, and
    // bringObjectUpToDate refuses the job if the source no longer has it.
    std::uintmax_t size = 0;
    // Points into previous_, so the jobs must not outlive that manifest; null for a path that was
    // not listed before.
    const ManifestEntry* previous = nullptr;  // same path in the previous files.xml
    // Set only for the self job, and only when the previous self entry has the same file name.
    const SelfEntry* previousSelf = nullptr;
    // Results:
    fs::path stagedObject;  // the new object under its temporary name, until it is committed
    // Hex digest of the source; a job that shares its object with an earlier job copies it from
    // that job in runJobs.
    std::string hash;
    // Size of the object the manifest records: the previous one when it is kept, the staged one
    // otherwise.
    std::int64_t objectSize = 0;
    // True only when this job wrote a staged object; it decides whether the job counts as
    // compressed or kept.
    bool compressed = false;
    bool contentChanged = true;  // new or different digest: needs a new timestamp
};

// An empty glob list matches nothing, so a file is critical or once only when some glob names it.
bool matchesAny(const std::vector<std::string>& globs, const std::string& path) {
    for (const std::string& glob : globs) {
        if (globMatches(glob, path)) {
            return true;
        }
    }
    return false;
}

// Seconds since the epoch, with fractions; used only when the options fix no clock.
double secondsNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Empty when nothing was published under this path, so a new file's digest never equals it and the
// file counts as changed.
std::string previousHash(const Job& job) {
    return job.previous ? job.previous->hash : job.previousSelf ? job.previousSelf->hash : "";
}

// Likewise the recorded object size, or 0 when there is none; bringObjectUpToDate never keeps an
// object whose recorded size is 0.
std::int64_t previousObjectSize(const Job& job) {
    return job.previous       ? job.previous->objectSize
           : job.previousSelf ? job.previousSelf->objectSize
                              : 0;
}

// Digests the source and compresses it into a staged object unless the previous object can be
// kept.
void bringObjectUpToDate(Job& job, const fs::path& areaFolder) {
    // The whole source is read even when the object may be kept, because the digest is the only
    // test for unchanged content.
    job.hash = fileDigestHex(job.source);
    job.contentChanged = job.hash != previousHash(job);
    const fs::path object = areaFolder / job.objectPath;
    std::error_code error;
    // A missing object, or one that is not a regular file, is not intact: is_regular_file fails
    // first and file_size is not asked.
    const bool objectIntact =
        fs::is_regular_file(object, error) &&
        static_cast<std::int64_t>(fs::file_size(object, error)) == previousObjectSize(job);
    // All three conditions must hold to keep the object: for example, an unchanged digest with an
    // object of 900 bytes where 1000 were recorded still leads to recompression.
    if (!job.contentChanged && objectIntact && previousObjectSize(job) > 0) {
        job.objectSize = previousObjectSize(job);
        return;
    }
    // The modification time is taken before compressing, so a write during compression shows up
    // afterwards.
    const auto before = fs::last_write_time(job.source);
    // The staged file is not yet the served object; it becomes that only in commitStagedObjects.
    const StagedObject staged = stageObject(job.source, object);
    job.stagedObject = staged.file;
    job.objectSize = staged.size;
    job.compressed = true;
    // The digest and the object must describe the same content.
    if (fs::last_write_time(job.source) != before || fs::file_size(job.source) != job.size) {
        // stagedObject is already set, so this throw lets run() remove the staged file together
        // with the others.
        throw std::runtime_error(job.source.string() + " changed while it was being published");
    }
}

// Its state lives for one run: each run() appends to jobs_ and summary_, so publish() builds a
// fresh Publisher per call.
class Publisher {
  public:
    // Keeps references only; publish() passes objects that outlive the temporary Publisher.
    Publisher(const PublishOptions& options, const ProgressCallback& progress)
        : options_(options), progress_(progress) {}

    // Nothing of the area changes until every file has been read and compressed: new objects
    // wait under temporary names (never served: they do not end in ".bz2") and are renamed into
    // place right before files.xml. A failure before that removes them and every folder made
    // for them, and leaves the area as it was.
    PublishSummary run() {
        // Every refusal (folders, key, names) comes before planJobs and the try block, so
        // PublishRefused leaves the area untouched.
        checkFolders(options_);
        const std::optional<SigningKey> key = loadSigningKey();
        const ClientListing listing = listClientFolder(options_.clientFolder, options_.followLinks);
        checkClientNames(listing, options_);
        // When previous_ holds nothing, every file is new, every file gets the new timestamp and
        // nothing is stale.
        previous_ = readManifestFile(options_.areaFolder / kManifestName);
        warnAboutUnusedGlobs(listing);
        // Entries the listing passed over are reported in the summary, not published.
        for (const SkippedEntry& skipped : listing.skipped) {
            summary_.warnings.push_back(skipped.relativePath + ": " + skipped.reason);
        }

        planJobs(listing);
        try {
            createObjectFolders();
            runJobs();
            // The manifest is built only after runJobs, because it needs every job's digest and
            // object size.
            const std::string manifest = manifestText(buildManifest(listing));
            const std::optional<std::string> signature = signatureFor(key, manifest);
            copyDownloadScript();
            // Flushed before any rename, so files.xml is replaced only after the data it names has
            // been written out.
            flushFileSystem(options_.areaFolder);
            commitStagedObjects();
            // Comes after every object has been renamed into place, so the new files.xml never
            // names an object that is not there yet.
            replaceAreaManifest(options_.areaFolder, manifest, signature);
        } catch (...) {
            // Removes the staged objects not yet renamed and the folders this run created; objects
            // already committed stay where they are.
            discardStagedObjects();
            throw;
        }
        // Stale objects go only after the new files.xml is in place, so a failure earlier never
        // removes an object that the old files.xml still names.
        summary_.removed = removeStaleObjects(options_.areaFolder, staleObjectPaths());
        return summary_;
    }

  private:
    // Each glob is tested against the listed files until one matches (the || skips the rest); a
    // glob that matches none gives a warning such as "--once *.cfg matches no file".
    void warnAboutUnusedGlobs(const ClientListing& listing) {
        auto warn = [&](const std::vector<std::string>& globs, const char* option) {
            for (const std::string& glob : globs) {
                bool used = false;
                for (const ClientFile& file : listing.files) {
                    used = used || globMatches(glob, file.relativePath);
                }
                if (!used) {
                    summary_.warnings.push_back(std::string(option) + " " + glob +
                                                " matches no file");
                }
            }
        };
        warn(options_.criticalGlobs, "--critical");
        warn(options_.onceGlobs, "--once");
    }

    // Client jobs are pushed in listing order, so jobs_[i] belongs to listing.files[i], and the
    // self job, when there is one, comes last; buildManifest relies on both.
    void planJobs(const ClientListing& listing) {
        std::map<std::string, const ManifestEntry*> previousByPath;
        if (previous_) {
            for (const ManifestEntry& entry : previous_->entries) {
                // Keyed by the local relative path so that manifest and listing spellings meet;
                // when two previous entries map to one path, emplace keeps the first.
                previousByPath.emplace(fromManifestPath(entry.path), &entry);
            }
        }
        for (const ClientFile& file : listing.files) {
            const auto found = previousByPath.find(file.relativePath);
            Job job;
            job.source = file.absolutePath;
            // For example, data/a.txt is published as data/a.txt.bz2.
            job.objectPath = file.relativePath + ".bz2";
            job.size = file.size;
            job.previous = found == previousByPath.end() ? nullptr : found->second;
            jobs_.push_back(job);
        }
        if (options_.selfFile) {
            const std::string name = options_.selfFile->filename().string();
            Job job;
            job.source = *options_.selfFile;
            job.objectPath = name + ".bz2";
            // The self file is not part of the listing, so its size is read here.
            job.size = fs::file_size(*options_.selfFile);
            // A previous self entry under another file name is ignored, so a renamed launcher
            // executable counts as changed and is compressed anew.
            if (previous_ && previous_->self && previous_->self->path == name) {
                job.previousSelf = &*previous_->self;
            }
            jobs_.push_back(job);
        }
        for (const Job& job : jobs_) {
            total_.bytesTotal += job.size;
        }
        total_.filesTotal = jobs_.size();
    }

    void runJobs() {
        // The launcher's executable may also lie in the client folder: one object serves both.
        std::map<std::string, std::size_t> firstJobOfObject;
        std::vector<std::size_t> unique;
        for (std::size_t i = 0; i < jobs_.size(); ++i) {
            if (firstJobOfObject.emplace(jobs_[i].objectPath, i).second) {
                unique.push_back(i);
            }
        }
        // Only the first job of each object is run.
        parallelFor(unique.size(), options_.workers, [&](std::size_t k) {
            Job& job = jobs_[unique[k]];
            bringObjectUpToDate(job, options_.areaFolder);
            reportDone(job);
        });
        // A duplicate takes the digest and size but keeps compressed false and stagedObject empty,
        // so the shared object is committed once; contentChanged is recomputed against the
        // duplicate's own previous entry.
        for (Job& job : jobs_) {
            const Job& done = jobs_[firstJobOfObject.at(job.objectPath)];
            if (&done != &job) {
                job.hash = done.hash;
                job.objectSize = done.objectSize;
                job.contentChanged = job.hash != previousHash(job);
            }
            // A duplicate job never set compressed, so it counts as kept.
            ++(job.compressed ? summary_.compressed : summary_.kept);
        }
    }

    std::optional<SigningKey> loadSigningKey() const {
        if (!options_.signingKey) {
            // An area that launchers check must not silently lose its signature.
            if (fs::exists(options_.areaFolder / kSignatureFileName)) {
                throw PublishRefused(
                    {(options_.areaFolder / kSignatureFileName).string() +
                     ": the area is signed; publish with --sign KEY_FILE (or remove the file to "
                     "publish it unsigned, which launchers built with its key refuse)"});
            }
            return std::nullopt;
        }
        try {
            // A load failure becomes PublishRefused, so a bad key file stops the run before
            // anything is written.
            return SigningKey::load(*options_.signingKey);
        } catch (const std::runtime_error& error) {
            throw PublishRefused({error.what()});
        }
    }

    std::optional<std::string> signatureFor(const std::optional<SigningKey>& key,
                                            const std::string& manifest) {
        if (!key) {
            return std::nullopt;
        }
        // The pair currently in the area is read before replaceAreaManifest swaps it out; an empty
        // signature means the area was unsigned, and then no warning is given.
        const std::string previousManifest = readFile(options_.areaFolder / kManifestName);
        const std::string previousSignature = readFile(options_.areaFolder / kSignatureFileName);
        // A signature that does not check out against the current files.xml does not stop the
        // publish; it only adds a warning.
        if (!previousSignature.empty() && !signedWith(*key, previousManifest, previousSignature)) {
            summary_.warnings.push_back(
                std::string(kSignatureFileName) +
                " was not signed with this key: launchers built with the key the area was signed "
                "with refuse the area from now on");
        }
        return signatureFileText(*key, manifest, previousManifest, previousSignature);
    }

    // A missing or unreadable file gives an empty string, which signatureFor treats as no previous
    // signature.
    static std::string readFile(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Creates the folders the objects need, noting which are new so that a failed publish can
    // take them away again.
    void createObjectFolders() {
        // create_directories returns true only when it made a folder; the area folder is then
        // recorded so that a failed publish removes it again if it is still empty.
        if (fs::create_directories(options_.areaFolder)) {
            createdFolders_.push_back(options_.areaFolder);
        }
        std::set<fs::path> folders;
        for (const Job& job : jobs_) {
            // Walks up from each object's folder and stops at the first folder already collected,
            // whose parents were collected with it; for example, a/b/c.bz2 adds a/b, then a.
            for (fs::path folder = fs::path(job.objectPath).parent_path();
                 !folder.empty() && folders.insert(folder).second; folder = folder.parent_path()) {
            }
        }
        // Shallow folders first, so that each is created by its own step.
        std::vector<fs::path> ordered(folders.begin(), folders.end());
        // Depth is the count of path parts (a has 1, a/b has 2); std::set already sorted a before
        // a/b, and stable_sort keeps that order within a depth.
        std::stable_sort(ordered.begin(), ordered.end(), [](const fs::path& a, const fs::path& b) {
            return std::distance(a.begin(), a.end()) < std::distance(b.begin(), b.end());
        });
        for (const fs::path& folder : ordered) {
            // create_directory returns false for a folder that already exists; such a folder is
            // not recorded and so is never removed.
            if (fs::create_directory(options_.areaFolder / folder)) {
                createdFolders_.push_back(options_.areaFolder / folder);
            }
        }
    }

    // Each stagedObject is cleared right after its rename, so if a later rename fails,
    // discardStagedObjects deletes only the ones still waiting.
    void commitStagedObjects() {
        for (Job& job : jobs_) {
            if (!job.stagedObject.empty()) {
                replaceWith(job.stagedObject, options_.areaFolder / job.objectPath);
                job.stagedObject.clear();
            }
        }
    }

    void discardStagedObjects() {
        std::error_code ignored;
        for (Job& job : jobs_) {
            if (!job.stagedObject.empty()) {
                fs::remove(job.stagedObject, ignored);
            }
        }
        // Last created goes first, so a child folder is removed before its parent.
        for (auto folder = createdFolders_.rbegin(); folder != createdFolders_.rend(); ++folder) {
            fs::remove(*folder, ignored);  // only when empty
        }
    }

    // Called from worker threads; the lock keeps the counters and the callback serial, as
    // ProgressCallback promises.
    void reportDone(const Job& job) {
        const std::lock_guard<std::mutex> lock(progressLock_);
        ++total_.filesDone;
        total_.bytesDone += job.size;
        if (progress_) {
            progress_(total_);
        }
    }

    void copyDownloadScript() {
        const fs::path source = options_.downloadScript;
        // download.php is copied on every run, kept or not, through writeFileAtomically; an
        // exception from the lambda reaches run(), which discards the staged objects.
        writeFileAtomically(
            options_.areaFolder / kDownloadScriptName,
            [&](std::FILE* out) {
                std::FILE* in = std::fopen(source.c_str(), "rb");
                if (in == nullptr) {
                    throw std::runtime_error("cannot open " + source.string());
                }
                char buffer[65536];
                std::size_t got = 0;
                while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
                    std::fwrite(buffer, 1, got, out);
                }
                // fread returns 0 both at the end of the file and on an error; ferror tells them
                // apart, so a read error is not taken for a short script.
                const bool failed = std::ferror(in) != 0;
                std::fclose(in);
                if (failed) {
                    throw std::runtime_error("cannot read " + source.string());
                }
            },
            false);
    }

    Manifest buildManifest(const ClientListing& listing) {
        std::vector<TimestampBits> published;
        if (previous_) {
            for (const ManifestEntry& entry : previous_->entries) {
                published.push_back(entry.timestamp);
            }
        }
        // One timestamp serves every new or changed file of this run, chosen by nextTimestamp from
        // all timestamps published before and from the clock (nowSeconds when it is fixed).
        const TimestampBits newTimestamp =
            nextTimestamp(published, options_.nowSeconds.value_or(secondsNow()));
        Manifest manifest;
        // Walks the listing rather than jobs_, which leaves out the self job at the back; index i
        // matches in both because planJobs pushed the client jobs first.
        for (std::size_t i = 0; i < listing.files.size(); ++i) {
            const Job& job = jobs_[i];
            const std::string& path = listing.files[i].relativePath;
            ManifestEntry entry;
            entry.path = toManifestPath(path);
            entry.hash = job.hash;
            entry.objectSize = job.objectSize;
            entry.length = static_cast<std::int64_t>(job.size);
            // job.previous is never null here when contentChanged is false: a job without a
            // previous entry compares its digest with an empty string and so counts as changed.
            entry.timestamp = job.contentChanged ? newTimestamp : job.previous->timestamp;
            entry.critical = matchesAny(options_.criticalGlobs, path);
            entry.once = matchesAny(options_.onceGlobs, path);
            manifest.entries.push_back(entry);
        }
        if (options_.selfFile) {
            // The self job is the last one planned.
            const Job& job = jobs_.back();
            manifest.self = SelfEntry{options_.selfFile->filename().string(), job.hash,
                                      job.objectSize, static_cast<std::int64_t>(job.size)};
        }
        summary_.files = manifest.entries.size();
        return manifest;
    }

    // An object is stale when the previous files.xml named it, as a file or as self, and no job of
    // this run produces it; for example, an entry old.txt is stale as old.txt.bz2 once no client
    // file old.txt remains.
    std::vector<std::string> staleObjectPaths() const {
        std::set<std::string> current;
        for (const Job& job : jobs_) {
            current.insert(job.objectPath);
        }
        std::vector<std::string> stale;
        auto consider = [&](const std::string& manifestPath) {
            const std::string object = fromManifestPath(manifestPath) + ".bz2";
            // An entry with an empty path is passed over.
            if (!manifestPath.empty() && current.count(object) == 0) {
                stale.push_back(object);
            }
        };
        if (previous_) {
            for (const ManifestEntry& entry : previous_->entries) {
                consider(entry.path);
            }
            if (previous_->self) {
                consider(previous_->self->path);
            }
        }
        return stale;
    }

    // References only: publish() keeps both objects alive for the whole run.
    const PublishOptions& options_;
    const ProgressCallback& progress_;
    // The jobs point into this manifest, so it must not be replaced after planJobs.
    std::optional<Manifest> previous_;
    // Client jobs in listing order, then the self job if one is given.
    std::vector<Job> jobs_;
    std::vector<fs::path> createdFolders_;
    // Guards total_ and the progress callback while the workers run.
    std::mutex progressLock_;
    PublishProgress total_;
    PublishSummary summary_;
};

}  // namespace

// Builds a fresh Publisher for each call, since its state lasts for one run.
PublishSummary publish(const PublishOptions& options, const ProgressCallback& progress) {
    return Publisher(options, progress).run();
}

}  // namespace valmora::kitforge
