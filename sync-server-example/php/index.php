<?php
// Wrenfold Cloud Sync example server: PHP 8.2 standard library only.
// Run it with `php -S 0.0.0.0:8080 -t .` from this folder; every path reaches this file.
// It keeps encrypted records it cannot read; see ../README.md for settings and set-up.
declare(strict_types=1);

const MAX_BODY = 16 * 1024 * 1024;
const DATA_FILE = 'sync-data.json';

final class ApiError extends Exception
{
    public function __construct(public int $status, public string $code_, string $message)
    {
        parent::__construct($message);
    }
}

function setting(string $name, string $fallback): string
{
    $v = getenv($name);
    return $v === false ? $fallback : $v;
}

// The data folder sits outside this folder by default: the built-in server hands out every
// file below its document root.
function data_dir(): string
{
    return setting('SYNC_DATA_DIR', dirname(__DIR__) . DIRECTORY_SEPARATOR . 'php-data');
}

function base_path(): string
{
    return rtrim(setting('SYNC_BASE_PATH', '/api/v1'), '/');
}

function token_lifetime_ms(): int
{
    return max(1, (int)setting('SYNC_TOKEN_DAYS', '30')) * 24 * 3600 * 1000;
}

function now_ms(): int
{
    return (int)floor(microtime(true) * 1000);
}

function chars(string $s): int
{
    return (int)preg_match_all('/./su', $s);
}

// ---- network rules ----

function ip_in_network(string $ip, string $cidr): bool
{
    [$net, $bits] = array_pad(explode('/', trim($cidr), 2), 2, null);
    if (str_starts_with(strtolower($ip), '::ffff:') && filter_var(substr($ip, 7), FILTER_VALIDATE_IP, FILTER_FLAG_IPV4)) {
        $ip = substr($ip, 7);
    }
    $a = @inet_pton($ip);
    $b = @inet_pton((string)$net);
    if ($a === false || $b === false || strlen($a) !== strlen($b)) {
        return false;
    }
    $bits = $bits === null ? strlen($a) * 8 : (int)$bits;
    $whole = intdiv($bits, 8);
    if (substr($a, 0, $whole) !== substr($b, 0, $whole)) {
        return false;
    }
    $rest = $bits % 8;
    if ($rest === 0) {
        return true;
    }
    $mask = (0xFF << (8 - $rest)) & 0xFF;
    return (ord($a[$whole]) & $mask) === (ord($b[$whole]) & $mask);
}

function require_https(): void
{
    if (!empty($_SERVER['HTTPS']) && $_SERVER['HTTPS'] !== 'off') {
        return;
    }
    if (in_array(strtolower(setting('SYNC_BEHIND_TLS_PROXY', '')), ['1', 'true', 'yes'], true)) {
        $proto = strtolower(trim(explode(',', $_SERVER['HTTP_X_FORWARDED_PROTO'] ?? 'https')[0]));
        if ($proto === 'https') {
            return;
        }
    } else {
        $remote = (string)($_SERVER['REMOTE_ADDR'] ?? '');
        foreach (explode(',', setting('SYNC_LOCAL_NETWORKS', '127.0.0.0/8,::1')) as $cidr) {
            if (trim($cidr) !== '' && ip_in_network($remote, $cidr)) {
                return;
            }
        }
    }
    throw new ApiError(403, 'https_required', 'This server accepts HTTPS only; put it behind a TLS proxy');
}

// ---- storage: one JSON file, replaced through a temporary file under a lock ----

function ensure_data_dir(): string
{
    $dir = data_dir();
    if (!is_dir($dir) && !@mkdir($dir, 0700, true) && !is_dir($dir)) {
        throw new RuntimeException('cannot create the data folder ' . $dir);
    }
    return $dir;
}

function load_store(string $dir): array
{
    $file = $dir . DIRECTORY_SEPARATOR . DATA_FILE;
    if (!file_exists($file)) {
        return ['revision' => 0, 'accounts' => [], 'tokens' => [], 'records' => []];
    }
    $text = @file_get_contents($file);
    if ($text === false) {
        throw new RuntimeException('cannot read ' . $file);
    }
    $store = json_decode($text, true);
    if (!is_array($store) || !is_int($store['revision'] ?? null)) {
        throw new RuntimeException('the data file is damaged');
    }
    return $store + ['accounts' => [], 'tokens' => [], 'records' => []];
}

function save_store(string $dir, array $store): void
{
    $tmp = $dir . DIRECTORY_SEPARATOR . DATA_FILE . '.' . bin2hex(random_bytes(4)) . '.tmp';
    $text = json_encode($store, JSON_UNESCAPED_SLASHES | JSON_THROW_ON_ERROR);
    if (@file_put_contents($tmp, $text) !== strlen($text)) {
        @unlink($tmp);
        throw new RuntimeException('cannot write the data file');
    }
    @chmod($tmp, 0600);
    if (!@rename($tmp, $dir . DIRECTORY_SEPARATOR . DATA_FILE)) {
        @unlink($tmp);
        throw new RuntimeException('cannot replace the data file');
    }
}

// Runs $change on the data under an exclusive lock; $change returns [save?, value].
function with_store(callable $change): mixed
{
    try {
        $dir = ensure_data_dir();
        $lock = @fopen($dir . DIRECTORY_SEPARATOR . 'sync-data.lock', 'c');
        if ($lock === false || !flock($lock, LOCK_EX)) {
            throw new RuntimeException('cannot lock the data file');
        }
    } catch (RuntimeException $e) {
        throw new ApiError(500, 'server_error', 'Data folder unusable: ' . $e->getMessage());
    }
    try {
        try {
            $store = load_store($dir);
        } catch (RuntimeException $e) {
            throw new ApiError(500, 'server_error', 'Cannot read the data file: ' . $e->getMessage());
        }
        [$save, $value] = $change($store);
        if ($save) {
            try {
                save_store($dir, $store);
            } catch (RuntimeException | JsonException $e) {
                throw new ApiError(500, 'server_error', 'Cannot write the data file: ' . $e->getMessage());
            }
        }
        return $value;
    } finally {
        flock($lock, LOCK_UN);
        fclose($lock);
    }
}

function health(): array
{
    try {
        $dir = ensure_data_dir();
        load_store($dir);
        $probe = $dir . DIRECTORY_SEPARATOR . '.health-' . bin2hex(random_bytes(4));
        if (@file_put_contents($probe, 'ok') !== 2) {
            throw new RuntimeException('the data folder cannot be written');
        }
        @unlink($probe);
        return ['ok' => true, 'db' => 'ok'];
    } catch (RuntimeException $e) {
        return ['ok' => false, 'db' => 'error', 'db_error' => $e->getMessage()];
    }
}

// ---- accounts and tokens ----

function credentials(array $body): array
{
    if (!is_string($body['username'] ?? null) || !is_string($body['password'] ?? null)) {
        throw new ApiError(400, 'bad_request', 'username and password are required');
    }
    return [$body['username'], $body['password']];
}

function register(array $body): array
{
    [$username, $password] = credentials($body);
    if (chars($username) < 3 || chars($password) < 8) {
        throw new ApiError(400, 'weak_credentials', 'The username needs at least 3 characters and the password at least 8');
    }
    $taken = with_store(fn (array &$s) => [false, array_key_exists($username, $s['accounts'])]);
    if ($taken) {
        throw new ApiError(409, 'username_taken', 'That username is taken');
    }
    $hash = password_hash($password, PASSWORD_DEFAULT);
    $salt = base64_encode(random_bytes(16));
    with_store(function (array &$s) use ($username, $hash, $salt) {
        if (array_key_exists($username, $s['accounts'])) {
            throw new ApiError(409, 'username_taken', 'That username is taken');
        }
        $s['accounts'][$username] = ['password_hash' => $hash, 'kdf_salt' => $salt, 'created_at' => now_ms()];
        return [true, null];
    });
    return ['ok' => true, 'kdf_salt' => $salt];
}

// A missing account still costs one hash check, so the answer's time tells nothing.
function dummy_hash(): string
{
    return password_hash('wrenfold-no-such-account', PASSWORD_DEFAULT);
}

function login(array $body): array
{
    [$username, $password] = credentials($body);
    $account = with_store(fn (array &$s) => [false, $s['accounts'][$username] ?? null]);
    $good = password_verify($password, is_array($account) ? (string)$account['password_hash'] : dummy_hash());
    if (!is_array($account) || !$good) {
        throw new ApiError(401, 'invalid_credentials', 'Wrong username or password');
    }
    $token = bin2hex(random_bytes(32));
    $expires = now_ms() + token_lifetime_ms();
    with_store(function (array &$s) use ($username, $token, $expires) {
        $now = now_ms();
        foreach ($s['tokens'] as $key => $t) {
            if ((int)$t['expires_at'] <= $now) {
                unset($s['tokens'][$key]);
            }
        }
        $s['tokens'][hash('sha256', $token)] = ['username' => (string)$username, 'expires_at' => $expires];
        return [true, null];
    });
    return ['token' => $token, 'expires_at' => $expires, 'kdf_salt' => $account['kdf_salt']];
}

// The account a bearer token belongs to; tokens are kept only as hashes.
function owner(array $s): string
{
    $header = (string)($_SERVER['HTTP_AUTHORIZATION'] ?? '');
    if (!str_starts_with($header, 'Bearer ') || strlen($header) === 7) {
        throw new ApiError(401, 'no_token', 'No bearer token');
    }
    $wanted = hash('sha256', substr($header, 7));
    $now = now_ms();
    $found = null;
    foreach ($s['tokens'] as $key => $t) {
        if (hash_equals((string)$key, $wanted) && (int)$t['expires_at'] > $now) {
            $found = (string)$t['username'];
        }
    }
    if ($found === null || !array_key_exists($found, $s['accounts'])) {
        throw new ApiError(401, 'invalid_token', 'The token is invalid or has expired');
    }
    return $found;
}

// ---- records ----

function pull(): array
{
    $text = (string)($_GET['since'] ?? '0');
    if (!preg_match('/^-?\d+$/', $text)) {
        throw new ApiError(400, 'bad_request', 'since must be an integer');
    }
    $since = (int)$text;
    return with_store(function (array &$s) use ($since) {
        $user = owner($s);
        $out = [];
        foreach ($s['records'][$user] ?? [] as $byId) {
            foreach ($byId as $r) {
                if ((int)$r['rev'] > $since) {
                    $out[] = $r;
                }
            }
        }
        usort($out, fn ($a, $b) => $a['rev'] <=> $b['rev']);
        return [false, ['records' => $out, 'server_rev' => $s['revision']]];
    });
}

function push(array $body): array
{
    return with_store(function (array &$s) use ($body) {
        $user = owner($s);
        $records = $body['records'] ?? null;
        if (!is_array($records) || !array_is_list($records)) {
            throw new ApiError(400, 'bad_request', 'records must be a list');
        }
        foreach ($records as $r) {
            $ok = is_array($r);
            foreach (['id', 'type', 'data', 'nonce'] as $k) {
                $ok = $ok && is_string($r[$k] ?? null);
            }
            if (!$ok || !is_int($r['updated_at'] ?? null) || (isset($r['deleted']) && !is_bool($r['deleted']))) {
                throw new ApiError(400, 'bad_request', 'A record lacks a field or has one of the wrong type');
            }
        }
        $changed = false;
        foreach ($records as $r) {
            $held = $s['records'][$user][$r['type']][$r['id']] ?? null;
            // A copy older than the held one is ignored.
            if (is_array($held) && (int)$held['updated_at'] > $r['updated_at']) {
                continue;
            }
            $s['revision'] += 1;
            $s['records'][$user][$r['type']][$r['id']] = [
                'id' => $r['id'], 'type' => $r['type'], 'data' => $r['data'], 'nonce' => $r['nonce'],
                'updated_at' => $r['updated_at'], 'deleted' => ($r['deleted'] ?? false) === true, 'rev' => $s['revision'],
            ];
            $changed = true;
        }
        return [$changed, ['ok' => true, 'server_rev' => $s['revision']]];
    });
}

// ---- HTTP ----

function send(int $status, array $body): void
{
    http_response_code($status);
    header('Content-Type: application/json');
    header('Cache-Control: no-store');
    echo json_encode($body, JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE);
}

function read_body(): array
{
    $declared = (int)($_SERVER['CONTENT_LENGTH'] ?? 0);
    if ($declared > MAX_BODY) {
        throw new ApiError(413, 'payload_too_large', 'The body is larger than 16 MiB');
    }
    $text = (string)file_get_contents('php://input', false, null, 0, MAX_BODY + 1);
    if (strlen($text) > MAX_BODY) {
        throw new ApiError(413, 'payload_too_large', 'The body is larger than 16 MiB');
    }
    if ($text === '' && $declared > 0) {
        // PHP dropped the body: it is larger than php.ini's post_max_size.
        throw new ApiError(413, 'payload_too_large', 'The body is larger than post_max_size in php.ini');
    }
    if (!(json_decode($text) instanceof stdClass)) {
        throw new ApiError(400, 'bad_request', 'The body is not a JSON object');
    }
    return json_decode($text, true);
}

function route(): void
{
    $path = (string)parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
    $base = base_path();
    if ($base !== '' && ($path === $base || str_starts_with($path, $base . '/'))) {
        $path = substr($path, strlen($base));
    }
    $route = ($_SERVER['REQUEST_METHOD'] ?? 'GET') . ' ' . $path;
    $known = ['GET /health', 'POST /auth/register', 'POST /auth/login', 'GET /sync/pull', 'POST /sync/push'];
    if (!in_array($route, $known, true)) {
        throw new ApiError(404, 'not_found', 'No such endpoint');
    }
    require_https();
    switch ($route) {
        case 'GET /health':
            send(200, health());
            return;
        case 'GET /sync/pull':
            send(200, pull());
            return;
    }
    $body = read_body();
    if ($route === 'POST /auth/register') {
        send(200, register($body));
    } elseif ($route === 'POST /auth/login') {
        send(200, login($body));
    } else {
        send(200, push($body));
    }
}

try {
    route();
} catch (ApiError $e) {
    if ($e->status >= 500) {
        // Only the path is logged: never a body, a header or a query with secrets.
        error_log(($_SERVER['REQUEST_METHOD'] ?? '') . ' ' . strtok((string)($_SERVER['REQUEST_URI'] ?? ''), '?') . ': ' . $e->code_ . ': ' . $e->getMessage());
    }
    send($e->status, ['error' => $e->code_, 'message' => $e->getMessage()]);
} catch (Throwable $e) {
    error_log('server_error: ' . $e->getMessage());
    send(500, ['error' => 'server_error', 'message' => $e->getMessage()]);
}
