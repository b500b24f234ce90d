<?php
// Router for PHP's built-in server in the end-to-end tests: serves the area as usual, with
// faults on demand, read from "faults.json" beside the area folder:
//   {"cut": ["/big.bin.bz2"]}   sends the first half of that object, then drops the connection
//   {"slow": ["/big.bin.bz2"]}  sends that object in small pieces with pauses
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
