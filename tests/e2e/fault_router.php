<?php
// Router for PHP's built-in server in the end-to-end tests: serves the area as usual, with
// faults on demand, read from "faults.json" beside the area folder:
//   {"cut": ["/big.bin.bz2"]}   sends the first half of that object, then drops the connection
//   {"slow": ["/big.bin.bz2"]}  sends that object in small pieces with pauses
// Every request is logged to "requests.log" beside the area folder: the method, the path and,
// for batches, the names asked for.
$area = $_SERVER['DOCUMENT_ROOT'];
$path = rawurldecode(parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH));
$faults = json_decode((string) @file_get_contents(dirname($area) . '/faults.json'), true) ?: [];

function sendObject(string $file, int $limit, int $piece, int $pauseMicroseconds): void
{
    header('Content-Type: application/octet-stream');
    header('Content-Length: ' . filesize($file));
    $handle = fopen($file, 'rb');
    $sent = 0;
    while ($sent < $limit && !feof($handle)) {
        $bytes = fread($handle, min($piece, $limit - $sent));
        echo $bytes;
        flush();
        $sent += strlen($bytes);
        if ($pauseMicroseconds > 0) {
            usleep($pauseMicroseconds);
        }
    }
    fclose($handle);
}

$logged = $_SERVER['REQUEST_METHOD'] . ' ' . $path;
if (isset($_POST['files']) && is_string($_POST['files'])) {
    $logged .= ' ' . str_replace('*', ' ', (string) bzdecompress($_POST['files']));
}
file_put_contents(dirname($area) . '/requests.log', $logged . "\n", FILE_APPEND | LOCK_EX);

$file = $area . $path;
if (in_array($path, $faults['cut'] ?? [], true) && is_file($file)) {
    sendObject($file, intdiv(filesize($file), 2), 65536, 0);
    exit;
}
if (in_array($path, $faults['slow'] ?? [], true) && is_file($file)) {
    sendObject($file, PHP_INT_MAX, 16384, 20000);
    exit;
}
return false;
