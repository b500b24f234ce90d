<?php
// Batch endpoint of an update area.
//
// The launcher POSTs the form field "files": the bzip2 compression of object names joined by
// "*". Each name is a manifest path with backslash separators followed by ".bz2". The reply is
// the named objects back to back, in the order of the names. When an object cannot be
// delivered the reply goes on with "Missing:" and the name as requested, and ends there.
//
// Only regular files that end in ".bz2" and lie below this script's folder are ever read.
//
// A request is refused (400, nothing sent) when it asks for more than any batch of the
// launcher can: more than MAX_LIST_BYTES of names once decompressed, a name twice, or objects
// that sum beyond MAX_REPLY_BYTES. The launcher closes a batch as soon as its objects sum above
// 0x1200000 bytes, and puts no object above 0x900000 bytes into one, so no batch of it needs
// more. This keeps a tiny request from making the server send gigabytes or decompress a list
// into all of its memory.

const PIECE_SIZE = 65536;
const MAX_LIST_BYTES = 1048576;
const MAX_REPLY_BYTES = 0x1200000 + 0x900000;

// Raised for a request that is refused as a whole.
final class RefusedRequest extends Exception
{
    public function __construct(string $reason, public readonly int $status = 400)
    {
        parent::__construct($reason);
    }
}

function answerRefused(RefusedRequest $refused): void
{
    http_response_code($refused->status);
    header('Content-Type: text/plain; charset=utf-8');
    echo $refused->status === 400 ? 'Bad request: ' : '', $refused->getMessage(), "\n";
}

// Whether PHP dropped the request body because it was larger than post_max_size: PHP then
// leaves $_POST empty although the body announced a length.
function bodyDroppedForSize(): bool
{
    $length = (int)($_SERVER['CONTENT_LENGTH'] ?? 0);
    $limit = ini_parse_quantity((string)ini_get('post_max_size'));
    return $_SERVER['REQUEST_METHOD'] === 'POST' && $_POST === [] && $length > 0
        && $limit > 0 && $length > $limit;
}

// Decompresses the list in pieces and stops once it is longer than any launcher sends.
function decompressList(string $field): string
{
    $source = fopen('data://application/octet-stream;base64,' . base64_encode($field), 'rb');
    $stream = $source === false ? false : bzopen($source, 'r');
    if ($stream === false) {
        throw new RefusedRequest('cannot read the form field "files"');
    }
    $list = '';
    while (($piece = bzread($stream, PIECE_SIZE)) !== '') {
        if ($piece === false || bzerrno($stream) !== 0) {
            bzclose($stream);
            throw new RefusedRequest('expected the form field "files" holding a '
                . 'bzip2-compressed list of names');
        }
        $list .= $piece;
        if (strlen($list) > MAX_LIST_BYTES) {
            bzclose($stream);
            throw new RefusedRequest('the list of names is longer than ' . MAX_LIST_BYTES
                . ' bytes');
        }
    }
    bzclose($stream);
    return $list;
}

// The names of the request.
function requestedNames(): array
{
    if (bodyDroppedForSize()) {
        throw new RefusedRequest('Payload too large: the request body is larger than this '
            . 'server\'s post_max_size (' . ini_get('post_max_size') . ')', 413);
    }
    $field = $_POST['files'] ?? null;
    $list = is_string($field) && $field !== '' ? decompressList($field) : '';
    if ($list === '') {
        throw new RefusedRequest('expected the form field "files" holding a bzip2-compressed '
            . 'list of names');
    }
    return explode('*', $list);
}

// The file below $areaRoot that $name names, or null when the name is refused or no such
// object exists. Refused: empty, NUL bytes, absolute or drive-letter names, ".." components,
// names not ending in ".bz2", and anything that resolves (through links) outside the area.
function objectFile(string $areaRoot, string $name): ?string
{
    if ($name === '' || strpos($name, "\0") !== false || substr($name, -4) !== '.bz2') {
        return null;
    }
    $relative = str_replace('\\', '/', $name);
    if ($relative[0] === '/' || preg_match('/^[A-Za-z]:/', $relative)) {
        return null;
    }
    if (in_array('..', explode('/', $relative), true)) {
        return null;
    }
    $resolved = realpath($areaRoot . '/' . $relative);
    if ($resolved === false || strncmp($resolved, $areaRoot . '/', strlen($areaRoot) + 1) !== 0) {
        return null;
    }
    return is_file($resolved) ? $resolved : null;
}

// The objects to send, in request order, up to the first that cannot be delivered (null).
// Refuses a name given twice (also written another way) and objects that sum beyond
// MAX_REPLY_BYTES.
function plannedObjects(string $areaRoot, array $names): array
{
    $planned = [];
    $seen = [];
    $total = 0;
    foreach ($names as $name) {
        $file = objectFile($areaRoot, $name);
        $key = $file ?? "\0" . str_replace('\\', '/', $name);
        if (isset($seen[$key])) {
            throw new RefusedRequest('the list names an object twice: ' . $name);
        }
        $seen[$key] = true;
        $size = $file === null ? false : filesize($file);
        $total += $size === false ? 0 : $size;
        if ($total > MAX_REPLY_BYTES) {
            throw new RefusedRequest('the named objects sum to more than one batch may ask for ('
                . MAX_REPLY_BYTES . ' bytes)');
        }
        $planned[] = [$name, $size === false ? null : $file];
    }
    return $planned;
}

// Copies at most $budget bytes of the file to the reply in pieces, so that no object is ever
// held whole in memory. Returns the bytes sent, or false when the file cannot be read.
function streamObject(string $file, int $budget): int|false
{
    $handle = fopen($file, 'rb');
    if ($handle === false) {
        return false;
    }
    $sent = 0;
    while (!feof($handle) && $sent < $budget) {
        $piece = fread($handle, min(PIECE_SIZE, $budget - $sent));
        if ($piece === false) {
            fclose($handle);
            return false;
        }
        echo $piece;
        flush();
        $sent += strlen($piece);
    }
    fclose($handle);
    return $sent;
}

// Sends the planned objects. An object that grew since it was measured (a publish replaced
// it) is cut at the reply's bound; the launcher then finds a broken stream and asks again.
function serveBatch(array $planned): void
{
    header('Content-Type: application/octet-stream');
    header('X-Content-Type-Options: nosniff');
    $budget = MAX_REPLY_BYTES;
    foreach ($planned as [$name, $file]) {
        $sent = $file === null ? false : streamObject($file, $budget);
        if ($sent === false) {
            echo 'Missing:', $name;
            return;
        }
        $budget -= $sent;
        if (connection_aborted() || $budget <= 0) {
            return;
        }
    }
}

ini_set('zlib.output_compression', '0');
while (ob_get_level() > 0) {
    ob_end_clean();
}

$areaRoot = realpath(__DIR__);
try {
    $names = requestedNames();
    if ($areaRoot === false) {
        http_response_code(500);
    } else {
        serveBatch(plannedObjects($areaRoot, $names));
    }
} catch (RefusedRequest $refused) {
    answerRefused($refused);
}
