<?php
// Batch endpoint of an update area.
//
// The launcher POSTs the form field "files": the bzip2 compression of object names joined by
// "*". Each name is a manifest path with backslash separators followed by ".bz2". The reply is
// the named objects back to back, in the order of the names. When an object cannot be
// delivered the reply goes on with "Missing:" and the name as requested, and ends there.
//
// Only regular files that end in ".bz2" and lie below this script's folder are ever read.

const PIECE_SIZE = 65536;

function refuseRequest(string $reason): void
{
    http_response_code(400);
    header('Content-Type: text/plain; charset=utf-8');
    echo 'Bad request: ', $reason, "\n";
}

// The names of the request, or null when the field is absent or not a bzip2 list.
function requestedNames(): ?array
{
    $field = $_POST['files'] ?? null;
    if (!is_string($field) || $field === '') {
        return null;
    }
    $list = bzdecompress($field);
    if (!is_string($list) || $list === '') {
        return null;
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

// Copies the file to the reply in pieces, so that no object is ever held whole in memory.
function streamObject(string $file): bool
{
    $handle = fopen($file, 'rb');
    if ($handle === false) {
        return false;
    }
    while (!feof($handle)) {
        $piece = fread($handle, PIECE_SIZE);
        if ($piece === false) {
            fclose($handle);
            return false;
        }
        echo $piece;
        flush();
    }
    fclose($handle);
    return true;
}

function serveBatch(string $areaRoot, array $names): void
{
    header('Content-Type: application/octet-stream');
    header('X-Content-Type-Options: nosniff');
    foreach ($names as $name) {
        $file = objectFile($areaRoot, $name);
        if ($file === null || !streamObject($file)) {
            echo 'Missing:', $name;
            return;
        }
        if (connection_aborted()) {
            return;
        }
    }
}

ini_set('zlib.output_compression', '0');
while (ob_get_level() > 0) {
    ob_end_clean();
}

$names = requestedNames();
$areaRoot = realpath(__DIR__);
if ($names === null) {
    refuseRequest('expected the form field "files" holding a bzip2-compressed list of names');
} elseif ($areaRoot === false) {
    http_response_code(500);
} else {
    serveBatch($areaRoot, $names);
}
