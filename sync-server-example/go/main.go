// Wrenfold Cloud Sync example server: Go standard library only.
// It keeps encrypted records it cannot read; see ../README.md for settings and set-up.
package main

import (
	"crypto/hmac"
	"crypto/rand"
	"crypto/sha256"
	"crypto/subtle"
	"encoding/base64"
	"encoding/hex"
	"encoding/json"
	"errors"
	"fmt"
	"io"
	"log"
	"net"
	"net/http"
	"os"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
	"sync"
	"time"
	"unicode/utf8"
)

const (
	maxBody          = 16 << 20
	dataFileName     = "sync-data.json"
	pbkdf2Iterations = 600000
)

type config struct {
	host, port, dataDir, basePath string
	tokenLifetime                 time.Duration
	localNetworks                 []*net.IPNet
	behindTLSProxy                bool
}

func env(name, fallback string) string {
	if v, ok := os.LookupEnv(name); ok {
		return v
	}
	return fallback
}

func loadConfig() config {
	c := config{
		host:     env("SYNC_HOST", "0.0.0.0"),
		port:     env("SYNC_PORT", env("PORT", "8080")),
		dataDir:  env("SYNC_DATA_DIR", "data"),
		basePath: strings.TrimRight(env("SYNC_BASE_PATH", "/api/v1"), "/"),
	}
	days, err := strconv.Atoi(env("SYNC_TOKEN_DAYS", "30"))
	if err != nil || days <= 0 {
		log.Fatalf("SYNC_TOKEN_DAYS must be a positive number of days")
	}
	c.tokenLifetime = time.Duration(days) * 24 * time.Hour
	for _, part := range strings.Split(env("SYNC_LOCAL_NETWORKS", "127.0.0.0/8,::1"), ",") {
		part = strings.TrimSpace(part)
		if part == "" {
			continue
		}
		if !strings.Contains(part, "/") {
			if strings.Contains(part, ":") {
				part += "/128"
			} else {
				part += "/32"
			}
		}
		_, n, err := net.ParseCIDR(part)
		if err != nil {
			log.Fatalf("SYNC_LOCAL_NETWORKS: %v", err)
		}
		c.localNetworks = append(c.localNetworks, n)
	}
	switch strings.ToLower(env("SYNC_BEHIND_TLS_PROXY", "")) {
	case "1", "true", "yes":
		c.behindTLSProxy = true
	}
	return c
}

// ---- storage: one JSON file, replaced through a temporary file under a lock ----

type account struct {
	PasswordHash string `json:"password_hash"`
	KdfSalt      string `json:"kdf_salt"`
	CreatedAt    int64  `json:"created_at"`
}

type token struct {
	Username  string `json:"username"`
	ExpiresAt int64  `json:"expires_at"`
}

type record struct {
	ID        string `json:"id"`
	Type      string `json:"type"`
	Data      string `json:"data"`
	Nonce     string `json:"nonce"`
	UpdatedAt int64  `json:"updated_at"`
	Deleted   bool   `json:"deleted"`
	Rev       int64  `json:"rev"`
}

type store struct {
	Revision int64                                    `json:"revision"`
	Accounts map[string]*account                      `json:"accounts"`
	Tokens   map[string]*token                        `json:"tokens"` // by the token's SHA-256
	Records  map[string]map[string]map[string]*record `json:"records"`
}

type server struct {
	cfg config
	mu  sync.Mutex // one change at a time; the data file is only touched while it is held
}

func (s *server) dataPath() string { return filepath.Join(s.cfg.dataDir, dataFileName) }

func (s *server) load() (*store, error) {
	if err := os.MkdirAll(s.cfg.dataDir, 0o700); err != nil {
		return nil, err
	}
	st := &store{Accounts: map[string]*account{}, Tokens: map[string]*token{}, Records: map[string]map[string]map[string]*record{}}
	data, err := os.ReadFile(s.dataPath())
	if errors.Is(err, os.ErrNotExist) {
		return st, nil
	}
	if err != nil {
		return nil, err
	}
	if err := json.Unmarshal(data, st); err != nil {
		return nil, fmt.Errorf("the data file is damaged: %v", err)
	}
	if st.Accounts == nil {
		st.Accounts = map[string]*account{}
	}
	if st.Tokens == nil {
		st.Tokens = map[string]*token{}
	}
	if st.Records == nil {
		st.Records = map[string]map[string]map[string]*record{}
	}
	return st, nil
}

func (s *server) save(st *store) error {
	data, err := json.Marshal(st)
	if err != nil {
		return err
	}
	tmp, err := os.CreateTemp(s.cfg.dataDir, dataFileName+".*.tmp")
	if err != nil {
		return err
	}
	defer os.Remove(tmp.Name())
	if _, err := tmp.Write(data); err != nil {
		tmp.Close()
		return err
	}
	if err := tmp.Sync(); err != nil {
		tmp.Close()
		return err
	}
	if err := tmp.Close(); err != nil {
		return err
	}
	return os.Rename(tmp.Name(), s.dataPath())
}

// withStore runs change on the data under the lock and writes it back when change says so.
func (s *server) withStore(change func(st *store) (bool, error)) error {
	s.mu.Lock()
	defer s.mu.Unlock()
	st, err := s.load()
	if err != nil {
		return &apiError{http.StatusInternalServerError, "server_error", "Cannot read the data file: " + err.Error()}
	}
	dirty, err := change(st)
	if err != nil {
		return err
	}
	if dirty {
		if err := s.save(st); err != nil {
			return &apiError{http.StatusInternalServerError, "server_error", "Cannot write the data file: " + err.Error()}
		}
	}
	return nil
}

func (s *server) health() map[string]any {
	s.mu.Lock()
	defer s.mu.Unlock()
	fail := func(err error) map[string]any {
		return map[string]any{"ok": false, "db": "error", "db_error": err.Error()}
	}
	if _, err := s.load(); err != nil {
		return fail(err)
	}
	probe, err := os.CreateTemp(s.cfg.dataDir, ".health-*")
	if err != nil {
		return fail(err)
	}
	probe.Close()
	os.Remove(probe.Name())
	return map[string]any{"ok": true, "db": "ok"}
}

// ---- secrets ----

// pbkdf2 is PBKDF2-HMAC-SHA256 (RFC 8018); Go 1.19's standard library has no bcrypt or scrypt.
func pbkdf2(password, salt []byte, iterations, keyLen int) []byte {
	prf := hmac.New(sha256.New, password)
	var out []byte
	for block := uint32(1); len(out) < keyLen; block++ {
		prf.Reset()
		prf.Write(salt)
		prf.Write([]byte{byte(block >> 24), byte(block >> 16), byte(block >> 8), byte(block)})
		u := prf.Sum(nil)
		t := append([]byte(nil), u...)
		for i := 1; i < iterations; i++ {
			prf.Reset()
			prf.Write(u)
			u = prf.Sum(u[:0])
			for j := range t {
				t[j] ^= u[j]
			}
		}
		out = append(out, t...)
	}
	return out[:keyLen]
}

func randomBytes(n int) []byte {
	b := make([]byte, n)
	if _, err := io.ReadFull(rand.Reader, b); err != nil {
		log.Fatalf("the system random generator failed: %v", err)
	}
	return b
}

func hashPassword(password string) string {
	salt := randomBytes(16)
	key := pbkdf2([]byte(password), salt, pbkdf2Iterations, 32)
	return fmt.Sprintf("pbkdf2-sha256$%d$%s$%s", pbkdf2Iterations, base64.StdEncoding.EncodeToString(salt), base64.StdEncoding.EncodeToString(key))
}

// A missing account still costs one derivation, so the answer's time tells nothing.
var dummyHash = fmt.Sprintf("pbkdf2-sha256$%d$%s$%s", pbkdf2Iterations, base64.StdEncoding.EncodeToString(make([]byte, 16)),
	base64.StdEncoding.EncodeToString(make([]byte, 32)))

func verifyPassword(password, stored string) bool {
	parts := strings.Split(stored, "$")
	if len(parts) != 4 || parts[0] != "pbkdf2-sha256" {
		return false
	}
	iterations, err1 := strconv.Atoi(parts[1])
	salt, err2 := base64.StdEncoding.DecodeString(parts[2])
	want, err3 := base64.StdEncoding.DecodeString(parts[3])
	if err1 != nil || err2 != nil || err3 != nil || iterations <= 0 {
		return false
	}
	got := pbkdf2([]byte(password), salt, iterations, len(want))
	return subtle.ConstantTimeCompare(got, want) == 1
}

func tokenHash(t string) []byte {
	h := sha256.Sum256([]byte(t))
	return h[:]
}

// owner is the account a bearer token belongs to; tokens are kept only as hashes.
func owner(st *store, header string) (string, error) {
	if !strings.HasPrefix(header, "Bearer ") || len(header) == len("Bearer ") {
		return "", &apiError{http.StatusUnauthorized, "no_token", "No bearer token"}
	}
	wanted := tokenHash(strings.TrimPrefix(header, "Bearer "))
	now := time.Now().UnixMilli()
	found := ""
	for key, t := range st.Tokens {
		held, err := hex.DecodeString(key)
		if err == nil && subtle.ConstantTimeCompare(held, wanted) == 1 && t.ExpiresAt > now {
			found = t.Username
		}
	}
	if _, ok := st.Accounts[found]; found == "" || !ok {
		return "", &apiError{http.StatusUnauthorized, "invalid_token", "The token is invalid or has expired"}
	}
	return found, nil
}

// ---- HTTP ----

type apiError struct {
	status  int
	code    string
	message string
}

func (e *apiError) Error() string { return e.message }

func writeJSON(w http.ResponseWriter, status int, body any) {
	w.Header().Set("Content-Type", "application/json")
	w.Header().Set("Cache-Control", "no-store")
	w.WriteHeader(status)
	json.NewEncoder(w).Encode(body)
}

func (s *server) isLocal(remoteAddr string) bool {
	host, _, err := net.SplitHostPort(remoteAddr)
	if err != nil {
		return false
	}
	ip := net.ParseIP(host)
	if ip == nil {
		return false
	}
	for _, n := range s.cfg.localNetworks {
		if n.Contains(ip) {
			return true
		}
	}
	return false
}

func (s *server) requireHTTPS(r *http.Request) error {
	if s.cfg.behindTLSProxy {
		proto := strings.ToLower(strings.TrimSpace(strings.Split(r.Header.Get("X-Forwarded-Proto"), ",")[0]))
		if proto == "" || proto == "https" {
			return nil
		}
	} else if s.isLocal(r.RemoteAddr) {
		return nil
	}
	return &apiError{http.StatusForbidden, "https_required", "This server accepts HTTPS only; put it behind a TLS proxy"}
}

func readObject(w http.ResponseWriter, r *http.Request) (map[string]json.RawMessage, error) {
	tooLarge := &apiError{http.StatusRequestEntityTooLarge, "payload_too_large", "The body is larger than 16 MiB"}
	if r.ContentLength > maxBody {
		return nil, tooLarge
	}
	data, err := io.ReadAll(http.MaxBytesReader(w, r.Body, maxBody))
	if err != nil {
		var tooBig *http.MaxBytesError
		if errors.As(err, &tooBig) {
			return nil, tooLarge
		}
		return nil, &apiError{http.StatusBadRequest, "bad_request", "The body could not be read"}
	}
	var body map[string]json.RawMessage
	if err := json.Unmarshal(data, &body); err != nil || body == nil {
		return nil, &apiError{http.StatusBadRequest, "bad_request", "The body is not a JSON object"}
	}
	return body, nil
}

func credentials(body map[string]json.RawMessage) (string, string, error) {
	var username, password string
	if json.Unmarshal(body["username"], &username) != nil || json.Unmarshal(body["password"], &password) != nil {
		return "", "", &apiError{http.StatusBadRequest, "bad_request", "username and password are required"}
	}
	return username, password, nil
}

func (s *server) register(body map[string]json.RawMessage) (any, error) {
	username, password, err := credentials(body)
	if err != nil {
		return nil, err
	}
	if utf8.RuneCountInString(username) < 3 || utf8.RuneCountInString(password) < 8 {
		return nil, &apiError{http.StatusBadRequest, "weak_credentials", "The username needs at least 3 characters and the password at least 8"}
	}
	taken := &apiError{http.StatusConflict, "username_taken", "That username is taken"}
	if err := s.withStore(func(st *store) (bool, error) {
		if _, ok := st.Accounts[username]; ok {
			return false, taken
		}
		return false, nil
	}); err != nil {
		return nil, err
	}
	hash := hashPassword(password)
	salt := base64.StdEncoding.EncodeToString(randomBytes(16))
	err = s.withStore(func(st *store) (bool, error) {
		if _, ok := st.Accounts[username]; ok {
			return false, taken
		}
		st.Accounts[username] = &account{PasswordHash: hash, KdfSalt: salt, CreatedAt: time.Now().UnixMilli()}
		return true, nil
	})
	if err != nil {
		return nil, err
	}
	return map[string]any{"ok": true, "kdf_salt": salt}, nil
}

func (s *server) login(body map[string]json.RawMessage) (any, error) {
	username, password, err := credentials(body)
	if err != nil {
		return nil, err
	}
	var held account
	found := false
	if err := s.withStore(func(st *store) (bool, error) {
		if a, ok := st.Accounts[username]; ok {
			held, found = *a, true
		}
		return false, nil
	}); err != nil {
		return nil, err
	}
	stored := dummyHash
	if found {
		stored = held.PasswordHash
	}
	if !verifyPassword(password, stored) || !found {
		return nil, &apiError{http.StatusUnauthorized, "invalid_credentials", "Wrong username or password"}
	}
	tok := hex.EncodeToString(randomBytes(32))
	expiresAt := time.Now().Add(s.cfg.tokenLifetime).UnixMilli()
	if err := s.withStore(func(st *store) (bool, error) {
		now := time.Now().UnixMilli()
		for key, t := range st.Tokens {
			if t.ExpiresAt <= now {
				delete(st.Tokens, key)
			}
		}
		st.Tokens[hex.EncodeToString(tokenHash(tok))] = &token{Username: username, ExpiresAt: expiresAt}
		return true, nil
	}); err != nil {
		return nil, err
	}
	return map[string]any{"token": tok, "expires_at": expiresAt, "kdf_salt": held.KdfSalt}, nil
}

func (s *server) pull(r *http.Request) (any, error) {
	since := int64(0)
	if text := r.URL.Query().Get("since"); text != "" {
		n, err := strconv.ParseInt(text, 10, 64)
		if err != nil {
			return nil, &apiError{http.StatusBadRequest, "bad_request", "since must be an integer"}
		}
		since = n
	}
	var out map[string]any
	err := s.withStore(func(st *store) (bool, error) {
		user, err := owner(st, r.Header.Get("Authorization"))
		if err != nil {
			return false, err
		}
		records := []*record{}
		for _, byID := range st.Records[user] {
			for _, rec := range byID {
				if rec.Rev > since {
					records = append(records, rec)
				}
			}
		}
		sort.Slice(records, func(i, j int) bool { return records[i].Rev < records[j].Rev })
		out = map[string]any{"records": records, "server_rev": st.Revision}
		return false, nil
	})
	return out, err
}

type pushedRecord struct {
	ID        *string      `json:"id"`
	Type      *string      `json:"type"`
	Data      *string      `json:"data"`
	Nonce     *string      `json:"nonce"`
	UpdatedAt *json.Number `json:"updated_at"`
	Deleted   *bool        `json:"deleted"`
}

func (s *server) push(r *http.Request, body map[string]json.RawMessage) (any, error) {
	var out map[string]any
	err := s.withStore(func(st *store) (bool, error) {
		user, err := owner(st, r.Header.Get("Authorization"))
		if err != nil {
			return false, err
		}
		bad := &apiError{http.StatusBadRequest, "bad_request", "A record lacks a field or has one of the wrong type"}
		var pushed []pushedRecord
		if json.Unmarshal(body["records"], &pushed) != nil || pushed == nil {
			return false, &apiError{http.StatusBadRequest, "bad_request", "records must be a list"}
		}
		incoming := make([]record, 0, len(pushed))
		for _, p := range pushed {
			if p.ID == nil || p.Type == nil || p.Data == nil || p.Nonce == nil || p.UpdatedAt == nil {
				return false, bad
			}
			at, err := p.UpdatedAt.Int64()
			if err != nil {
				return false, bad
			}
			incoming = append(incoming, record{ID: *p.ID, Type: *p.Type, Data: *p.Data, Nonce: *p.Nonce, UpdatedAt: at, Deleted: p.Deleted != nil && *p.Deleted})
		}
		mine := st.Records[user]
		if mine == nil {
			mine = map[string]map[string]*record{}
			st.Records[user] = mine
		}
		changed := false
		for i := range incoming {
			rec := incoming[i]
			byID := mine[rec.Type]
			if byID == nil {
				byID = map[string]*record{}
				mine[rec.Type] = byID
			}
			// A copy older than the held one is ignored.
			if held, ok := byID[rec.ID]; ok && held.UpdatedAt > rec.UpdatedAt {
				continue
			}
			st.Revision++
			rec.Rev = st.Revision
			byID[rec.ID] = &rec
			changed = true
		}
		out = map[string]any{"ok": true, "server_rev": st.Revision}
		return changed, nil
	})
	return out, err
}

func (s *server) ServeHTTP(w http.ResponseWriter, r *http.Request) {
	path := r.URL.Path
	if s.cfg.basePath != "" && (path == s.cfg.basePath || strings.HasPrefix(path, s.cfg.basePath+"/")) {
		path = strings.TrimPrefix(path, s.cfg.basePath)
	}
	result, err := func() (any, error) {
		route := r.Method + " " + path
		switch route {
		case "GET /health", "POST /auth/register", "POST /auth/login", "GET /sync/pull", "POST /sync/push":
		default:
			return nil, &apiError{http.StatusNotFound, "not_found", "No such endpoint"}
		}
		if err := s.requireHTTPS(r); err != nil {
			return nil, err
		}
		if route == "GET /health" {
			return s.health(), nil
		}
		if route == "GET /sync/pull" {
			return s.pull(r)
		}
		body, err := readObject(w, r)
		if err != nil {
			return nil, err
		}
		switch route {
		case "POST /auth/register":
			return s.register(body)
		case "POST /auth/login":
			return s.login(body)
		}
		return s.push(r, body)
	}()
	if err != nil {
		var e *apiError
		if !errors.As(err, &e) {
			e = &apiError{http.StatusInternalServerError, "server_error", err.Error()}
		}
		if e.status >= 500 {
			// Only the path is logged: never a body, a header or a query with secrets.
			log.Printf("%s %s: %s: %s", r.Method, r.URL.Path, e.code, e.message)
		}
		if e.status == http.StatusRequestEntityTooLarge {
			w.Header().Set("Connection", "close")
		}
		writeJSON(w, e.status, map[string]string{"error": e.code, "message": e.message})
		return
	}
	writeJSON(w, http.StatusOK, result)
}

func main() {
	cfg := loadConfig()
	s := &server{cfg: cfg}
	srv := &http.Server{
		Addr:              net.JoinHostPort(cfg.host, cfg.port),
		Handler:           s,
		ReadHeaderTimeout: 20 * time.Second,
		ReadTimeout:       60 * time.Second,
		WriteTimeout:      60 * time.Second,
	}
	log.Printf("Wrenfold sync server on http://%s%s (data: %s)", srv.Addr, cfg.basePath, cfg.dataDir)
	log.Fatal(srv.ListenAndServe())
}
