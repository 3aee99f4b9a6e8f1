// The cloud test lab: real servers on loopback for the host's sign-in and backup tests.
//  - an OpenID Connect provider with PKCE required, refresh-token rotation and a login that
//    answers itself (the test plays the browser, no person is asked anything);
//  - the blob storage emulator, as a child process, with telemetry off;
//  - a small backup service that checks the bearer token and hands out SAS URLs.
// Every server listens on a free port of 127.0.0.1. The first line on standard output is a JSON
// object with the addresses and the process ids; the lab stops when its standard input closes or
// on SIGTERM, and then stops the emulator it started (by its process id) and nothing else.
//
// Both servers take test controls: POST <base>/control with a JSON object. For the provider,
// {"token": {...}} shapes the next answer of the token endpoint: "status" + "body" answer that
// instead, "hang": true never answers, "padIdToken": true appends "=" fill to the ID token's
// payload, "dropRefreshToken": true leaves the refresh token out. For the backup service,
// {"route": "list"|"upload-url"|"download-url"|"delete", "status", "body"} answers the next
// request of that route so; for "upload-url", {"name"} picks the blob name and {"omit": [...]}
// leaves members out of the real answer. GET <base>/control/uploads lists the workspace names
// announced. GET <base>/control/log lists the requests seen (path + authorization
// present or not), for tests that count token requests.

import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import Provider, { interactionPolicy } from 'oidc-provider';
import { createRemoteJWKSet, jwtVerify } from 'jose';
import {
    BlobSASPermissions, BlobServiceClient, StorageSharedKeyCredential, generateBlobSASQueryParameters,
} from '@azure/storage-blob';

// Standard output carries only the one line of addresses: the libraries' own notices go to the
// error stream, so a reader that stops after the first line can't break the lab.
const addressLine = (text) => process.stdout.write(`${text}\n`);
console.log = console.info = console.warn = (...args) => console.error(...args);

const here = path.dirname(fileURLToPath(import.meta.url));
const TENANT = '7d0c6a3e-2b1f-4c55-9e0a-5a1c2f3b4d6e';
const CLIENT_ID = '3f2504e0-4f89-41d3-9a0c-0305e82c3301';
const API = `api://${CLIENT_ID}`;
const PERMISSION = `${API}/Backup.ReadWrite`;
const ACCOUNT = { sub: 'user-1', name: 'Ada Example', preferred_username: 'ada@example.test' };
const STORAGE_ACCOUNT = 'devstoreaccount1';
const STORAGE_KEY = 'Eby8vdM02xNOcqFlqUwJPLlmEtlCDXJ1OUzFT50uSRZ6IFsuFq2UVErCz4I6tq/K1SZFPTOtr/KBHBeksoGMGw==';
const CONTAINER = 'backups';

function freePort() {
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.once('error', reject);
        probe.listen(0, '127.0.0.1', () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

function listen(server) {
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));
}

function readBody(req) {
    return new Promise((resolve, reject) => {
        const chunks = [];
        req.on('data', (c) => chunks.push(c));
        req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
        req.on('error', reject);
    });
}

function sendJson(res, status, value) {
    const text = JSON.stringify(value);
    res.writeHead(status, { 'content-type': 'application/json' });
    res.end(text);
}

// --- the identity provider -------------------------------------------------------------------

async function startProvider() {
    const server = http.createServer();
    const port = await listen(server);
    const origin = `http://127.0.0.1:${port}`;
    const prefix = `/${TENANT}`;
    let tokenControl = null;
    const log = [];

    const policy = interactionPolicy.base();
    policy.add(new interactionPolicy.Prompt({ name: 'select_account', requestable: true }), 0);
    const provider = new Provider(`${origin}${prefix}/v2.0`, {
        clients: [{
            client_id: CLIENT_ID, application_type: 'native', token_endpoint_auth_method: 'none',
            redirect_uris: ['http://localhost'], grant_types: ['authorization_code', 'refresh_token'],
            response_types: ['code'],
        }],
        findAccount: (ctx, id) => ({
            accountId: id,
            claims: () => ({ sub: id, name: ACCOUNT.name, preferred_username: ACCOUNT.preferred_username }),
        }),
        claims: { openid: ['sub'], profile: ['name', 'preferred_username'] },
        conformIdTokenClaims: false,
        rotateRefreshToken: true,
        pkce: { required: () => true },
        routes: {
            authorization: '/oauth2/v2.0/authorize', token: '/oauth2/v2.0/token', jwks: '/discovery/v2.0/keys',
            userinfo: '/oidc/userinfo', end_session: '/oauth2/v2.0/logout',
        },
        features: {
            devInteractions: { enabled: false },
            resourceIndicators: {
                enabled: true,
                defaultResource: () => API,
                useGrantedResource: () => true,
                getResourceServerInfo: () => ({
                    scope: PERMISSION, audience: API, accessTokenFormat: 'jwt', accessTokenTTL: 3600,
                    jwt: { sign: { alg: 'RS256' } },
                }),
            },
        },
        interactions: { policy, url: (ctx, interaction) => `${prefix}/interaction/${interaction.uid}` },
        renderError: (ctx, out) => { ctx.type = 'json'; ctx.body = out; },
    });
    provider.proxy = false;
    // A refresh token is only issued when the prompt holds "consent" (the provider follows the
    // letter of OpenID Connect there); the real service issues one for offline_access alone.
    provider.use(async (ctx, next) => {
        ctx.mountPath = prefix;
        if (ctx.path === '/oauth2/v2.0/authorize' && ctx.method === 'GET') {
            const q = new URLSearchParams(ctx.querystring);
            if ((q.get('scope') || '').split(' ').includes('offline_access')) {
                const prompts = new Set((q.get('prompt') || '').split(' ').filter(Boolean));
                prompts.add('consent');
                q.set('prompt', [...prompts].join(' '));
                ctx.querystring = q.toString();
            }
        }
        await next();
    });
    const callback = provider.callback();

    async function interaction(req, res) {
        const details = await provider.interactionDetails(req, res);
        let result;
        if (details.prompt.name === 'consent') {
            const grant = new provider.Grant({ accountId: details.session.accountId, clientId: CLIENT_ID });
            grant.addOIDCScope('openid profile offline_access');
            grant.addResourceScope(API, PERMISSION);
            result = { consent: { grantId: await grant.save() } };
        } else {
            result = { select_account: {}, login: { accountId: ACCOUNT.sub } };
        }
        await provider.interactionFinished(req, res, result, { mergeWithLastSubmission: true });
    }

    // Shapes the token endpoint's next answer as the test asked.
    function shapeToken(req, res, control) {
        if (control.hang) return true;  // never answered: the client's stall limit must end it
        if (control.status) {
            res.writeHead(control.status, { 'content-type': control.contentType || 'application/json' });
            res.end(typeof control.body === 'string' ? control.body : JSON.stringify(control.body ?? {}));
            return true;
        }
        const chunks = [];
        const write = res.write.bind(res);
        const end = res.end.bind(res);
        res.write = (chunk) => { chunks.push(Buffer.from(chunk)); return true; };
        res.end = (chunk) => {
            if (chunk) chunks.push(Buffer.from(chunk));
            let text = Buffer.concat(chunks).toString('utf8');
            try {
                const answer = JSON.parse(text);
                if (control.padIdToken && answer.id_token) {
                    const [head, payload, signature] = answer.id_token.split('.');
                    answer.id_token = `${head}.${payload}${'='.repeat((4 - (payload.length % 4)) % 4 || 2)}.${signature}`;
                }
                if (control.dropRefreshToken) delete answer.refresh_token;
                text = JSON.stringify(answer);
            } catch { /* not JSON: passed on as it is */ }
            res.removeHeader('content-length');
            res.setHeader('content-length', Buffer.byteLength(text));
            write(text);
            return end();
        };
        return false;
    }

    server.on('request', async (req, res) => {
        try {
            if (!req.url.startsWith(prefix)) return sendJson(res, 404, { error: 'not_found' });
            const inner = req.url.slice(prefix.length);
            if (inner === '/control' && req.method === 'POST') {
                const control = JSON.parse(await readBody(req));
                if (control.token) tokenControl = control.token;
                return sendJson(res, 200, { ok: true });
            }
            if (inner === '/control/log') return sendJson(res, 200, log);
            if (inner.startsWith('/interaction/')) return await interaction(req, res);
            if (inner.startsWith('/oauth2/v2.0/token')) {
                log.push({ path: inner, time: Date.now() });
                if (tokenControl) {
                    const control = tokenControl;
                    tokenControl = null;
                    if (shapeToken(req, res, control)) return;
                }
            }
            req.originalUrl = req.url;
            req.url = inner;
            callback(req, res);
        } catch (error) {
            if (!res.headersSent) sendJson(res, 500, { error: 'lab_error', error_description: String(error) });
        }
    });
    return { server, origin, authority: `${origin}${prefix}`, issuer: `${origin}${prefix}/v2.0`,
        jwks: `${origin}${prefix}/discovery/v2.0/keys` };
}

// --- the blob storage emulator ---------------------------------------------------------------

async function startEmulator() {
    const port = await freePort();
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fv-lab-blob-'));
    const child = spawn(process.execPath, [
        path.join(here, 'node_modules/azurite/dist/src/blob/main.js'), '--blobHost', '127.0.0.1', '--blobPort',
        String(port), '--inMemoryPersistence', '--disableTelemetry', '--skipApiVersionCheck', '--silent',
    ], { cwd: scratch, stdio: ['ignore', 'ignore', 'inherit'] });
    const url = `http://127.0.0.1:${port}/${STORAGE_ACCOUNT}`;
    const credential = new StorageSharedKeyCredential(STORAGE_ACCOUNT, STORAGE_KEY);
    const service = new BlobServiceClient(url, credential);
    for (let attempt = 0; ; ++attempt) {
        try {
            await service.getContainerClient(CONTAINER).createIfNotExists();
            break;
        } catch (error) {
            if (attempt > 100 || child.exitCode !== null) throw error;
            await new Promise((r) => setTimeout(r, 100));
        }
    }
    return { child, scratch, url, credential, container: service.getContainerClient(CONTAINER) };
}

// --- the backup service ----------------------------------------------------------------------

async function startBackupService(op, blobs) {
    const jwks = createRemoteJWKSet(new URL(op.jwks));
    const overrides = new Map();
    const log = [];
    const uploads = [];
    const server = http.createServer();
    const port = await listen(server);
    const origin = `http://127.0.0.1:${port}`;

    function sas(blobName, permissions, minutes) {
        const now = Date.now();
        const query = generateBlobSASQueryParameters({
            containerName: CONTAINER, blobName, permissions: BlobSASPermissions.parse(permissions),
            startsOn: new Date(now - 60_000), expiresOn: new Date(now + minutes * 60_000),
        }, blobs.credential).toString();
        return `${blobs.container.getBlockBlobClient(blobName).url}?${query}`;
    }

    async function user(req) {
        const header = req.headers.authorization || '';
        if (!header.startsWith('Bearer ')) return null;
        try {
            const { payload } = await jwtVerify(header.slice(7), jwks, {
                issuer: op.issuer, audience: API, typ: 'at+jwt', algorithms: ['RS256'],
            });
            return String(payload.scope || '').split(' ').includes(PERMISSION) ? payload.sub : null;
        } catch {
            return null;
        }
    }

    const routes = {
        'GET /api/backups': 'list', 'POST /api/backups/upload-url': 'upload-url',
        'POST /api/backups/download-url': 'download-url', 'POST /api/backups/delete': 'delete',
    };

    server.on('request', async (req, res) => {
        try {
            if (req.url === '/control' && req.method === 'POST') {
                const control = JSON.parse(await readBody(req));
                overrides.set(control.route, control);
                return sendJson(res, 200, { ok: true });
            }
            if (req.url === '/control/log') return sendJson(res, 200, log);
            if (req.url === '/control/uploads') return sendJson(res, 200, uploads);
            const route = routes[`${req.method} ${req.url}`];
            log.push({ route: route || req.url, authorization: req.headers.authorization ? 'bearer' : 'none' });
            if (!route) return sendJson(res, 404, { error: 'not_found' });
            const body = req.method === 'POST' ? await readBody(req) : '';
            const sub = await user(req);
            if (!sub) return sendJson(res, 401, { error: 'invalid_token', error_description: 'bearer token refused' });
            const control = overrides.get(route);
            overrides.delete(route);
            if (control && control.status) {
                res.writeHead(control.status, control.body === undefined ? {} : { 'content-type': 'application/json' });
                return res.end(control.body === undefined ? '' : JSON.stringify(control.body));
            }
            const args = body ? JSON.parse(body) : {};
            const prefix = `${sub}/`;
            if (route === 'list') {
                const backups = [];
                for await (const blob of blobs.container.listBlobsFlat({ prefix })) {
                    backups.push({ name: blob.name.slice(prefix.length), size: blob.properties.contentLength,
                        lastModified: blob.properties.lastModified.toISOString() });
                }
                return sendJson(res, 200, { backups });
            }
            if (route === 'upload-url') {
                const stamp = new Date().toISOString().replace(/[:.]/g, '-');
                const name = control?.name ?? `${args.workspaceName}-${stamp}-${crypto.randomBytes(3).toString('hex')}.zip`;
                const answer = { uploadUrl: sas(prefix + name, 'cw', 15), blobName: name };
                for (const member of control?.omit ?? []) delete answer[member];
                uploads.push(args.workspaceName);
                return sendJson(res, 200, answer);
            }
            const blobName = prefix + String(args.blobName);
            if (route === 'download-url') {
                if (!(await blobs.container.getBlockBlobClient(blobName).exists())) {
                    return sendJson(res, 404, { error: 'not_found' });
                }
                return sendJson(res, 200, { downloadUrl: sas(blobName, 'r', 15) });
            }
            const deleted = await blobs.container.getBlockBlobClient(blobName).deleteIfExists();
            return sendJson(res, 200, { deleted: deleted.succeeded, blobName: args.blobName });
        } catch (error) {
            if (!res.headersSent) sendJson(res, 500, { error: 'lab_error', error_description: String(error) });
        }
    });
    return { server, origin };
}

// --- start and stop --------------------------------------------------------------------------

const op = await startProvider();
const blobs = await startEmulator();
const api = await startBackupService(op, blobs);

let stopping = false;
function stop() {
    if (stopping) return;
    stopping = true;
    if (blobs.child.exitCode === null) blobs.child.kill('SIGTERM');
    fs.rmSync(blobs.scratch, { recursive: true, force: true });
    op.server.close();
    api.server.close();
    process.exit(0);
}
// Whatever ends the lab (even a crash of its own) ends the emulator it started.
process.on('exit', () => { if (blobs.child.exitCode === null) blobs.child.kill('SIGTERM'); });
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
process.stdin.on('end', stop);
process.stdin.on('close', stop);
process.stdin.resume();
blobs.child.on('exit', () => { if (!stopping) { console.error('lab: the blob emulator ended'); stop(); } });

addressLine(JSON.stringify({
    authority: op.authority, clientId: CLIENT_ID, scope: `${PERMISSION} openid profile offline_access`,
    apiBase: `${api.origin}/api`, blobBase: blobs.url, pids: { lab: process.pid, blob: blobs.child.pid },
}));
